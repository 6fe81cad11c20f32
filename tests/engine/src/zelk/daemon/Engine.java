package zelk.daemon;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * One command of the test engine. The engine arguments are a script: every
 * argument of the form {@code step} or {@code step:value} that names a step
 * below runs in order; any other argument is ignored (it is still shown by
 * {@code args}). See tests/engine/README.md for the list.
 */
abstract class Engine {
  /** Ends the script with an exit code. */
  static final class Exit extends RuntimeException {
    final int code;
    Exit(int code) { super(null, null, false, false); this.code = code; }
  }

  final String mainName;
  final List<String> runArgs;   // run folder, output mode, use-file-locks
  final List<String> args;      // the engine arguments
  final Map<String, String> env; // the command's environment

  Engine(String mainName, List<String> runArgs, List<String> args, Map<String, String> env) {
    this.mainName = mainName;
    this.runArgs = runArgs;
    this.args = args;
    this.env = env;
  }

  abstract void out(String text);
  abstract void err(String text);
  abstract byte[] readAllStdin() throws IOException;

  /** Daemon-only steps; the no-daemon engine refuses them. */
  void daemonStep(String step, String value) {
    throw new UnsupportedOperationException("step '" + step + "' needs the daemon");
  }

  String userProperty(String name) { return System.getProperty(name); }

  /** Runs the script and returns the exit code. */
  int run() throws Exception {
    try {
      for (String arg : args) step(arg);
      return 0;
    } catch (Exit e) {
      return e.code;
    }
  }

  private Path outFile;  // set by the step outfile: lines go there instead

  private void line(String text) throws IOException {
    if (outFile == null) out(text + "\n");
    else Files.writeString(outFile, text + "\n", StandardCharsets.UTF_8,
        java.nio.file.StandardOpenOption.CREATE, java.nio.file.StandardOpenOption.APPEND);
  }

  private void step(String arg) throws Exception {
    int colon = arg.indexOf(':');
    String step = colon < 0 ? arg : arg.substring(0, colon);
    String value = colon < 0 ? "" : arg.substring(colon + 1);
    switch (step) {
      case "outfile": outFile = Paths.get(value); break;
      case "hello": line("Hello from the zelk engine (" + mainName + ", " + runArgs.get(1) + " mode)"); break;
      case "print": line(value); break;
      case "eprint": err(value + "\n"); break;
      case "main": line("main: " + mainName); break;
      case "runargs": line("runargs: " + String.join(" ", runArgs)); break;
      case "args": for (String a : args) line("arg: " + a); break;
      case "env": line(show("env", value, env.get(value))); break;
      case "penv": line(show("penv", value, System.getenv(value))); break;
      case "prop": line(show("prop", value, System.getProperty(value))); break;
      case "uprop": line(show("uprop", value, userProperty(value))); break;
      case "cwd": line("cwd: " + Paths.get("").toAbsolutePath()); break;
      case "readlink": line("link: " + value + " -> " + readLink(value)); break;
      case "perms": line("perms: " + value + " " + java.nio.file.attribute.PosixFilePermissions.toString(
          Files.getPosixFilePermissions(Paths.get(value), java.nio.file.LinkOption.NOFOLLOW_LINKS))); break;
      case "exists": line("exists: " + value + " " + new File(value).exists()); break;
      case "cmdline": for (String a : cmdline()) line("cmdline: " + a); break;
      case "stdin": line("stdin: " + new String(readAllStdin(), StandardCharsets.UTF_8)); break;
      case "pid": line("pid: " + ProcessHandle.current().pid()); break;
      case "sigign": line("sigign: " + ignoredSignals()); break;
      case "sleep": Thread.sleep(Long.parseLong(value)); break;
      case "exit": throw new Exit(Integer.parseInt(value));
      default:
        if (DAEMON_STEPS.contains(step)) daemonStep(step, value);
    }
  }

  static final List<String> DAEMON_STEPS =
      Arrays.asList("init", "rerun", "pollstdin", "subprocess", "termdims", "fail", "failchain", "answer", "die",
                    "bigprint");

  private static String show(String kind, String name, String value) {
    return kind + ": " + name + (value == null ? " unset" : "=" + value);
  }

  private static String readLink(String rel) {
    try {
      return Files.readSymbolicLink(Paths.get(rel)).toString();
    } catch (IOException | UnsupportedOperationException e) {
      return "(no link: " + e + ")";
    }
  }

  private static List<String> cmdline() throws IOException {
    byte[] raw = Files.readAllBytes(Path.of("/proc/self/cmdline"));
    List<String> parts = new ArrayList<>();
    int start = 0;
    for (int i = 0; i < raw.length; i++) {
      if (raw[i] == 0) {
        parts.add(new String(raw, start, i - start, StandardCharsets.UTF_8));
        start = i + 1;
      }
    }
    return parts;
  }

  /** The SigIgn mask of /proc/self/status, as it stands there. */
  private static String ignoredSignals() throws IOException {
    for (String l : Files.readAllLines(Path.of("/proc/self/status")))
      if (l.startsWith("SigIgn:")) return l.substring("SigIgn:".length()).trim();
    return "(none)";
  }

  static Map<String, String> sorted(Map<String, String> m) { return new TreeMap<>(m); }
}
