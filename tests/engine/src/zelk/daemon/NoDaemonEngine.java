package zelk.daemon;

import java.io.IOException;
import java.util.Arrays;
import java.util.List;

/** The engine run once in the launcher's own streams. */
final class NoDaemonEngine extends Engine {
  NoDaemonEngine(String mainName, List<String> runArgs, List<String> args) {
    super(mainName, runArgs, args, System.getenv());
  }

  @Override void out(String text) { System.out.print(text); System.out.flush(); }
  @Override void err(String text) { System.err.print(text); System.err.flush(); }
  @Override byte[] readAllStdin() throws IOException { return System.in.readAllBytes(); }

  /** The three run arguments, then the engine arguments; exits with the script's code. */
  static void main(String mainName, String[] argv) throws Exception {
    if (argv.length < 3) {
      System.err.println(mainName + ": expected <run folder> <regular|bsp> <true|false>, got " + Arrays.toString(argv));
      System.exit(2);
    }
    List<String> all = Arrays.asList(argv);
    int code = new NoDaemonEngine(mainName, all.subList(0, 3), all.subList(3, all.size())).run();
    System.out.flush();
    System.exit(code);
  }
}
