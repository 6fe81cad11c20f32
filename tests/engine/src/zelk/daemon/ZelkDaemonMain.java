package zelk.daemon;

import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

/**
 * The test engine's daemon: takes daemonLock, publishes processId and
 * socketPort, serves one command per connection and exits once processId is
 * gone. Its start can be scripted through ZELK_TEST_DAEMON_START (see README).
 */
public final class ZelkDaemonMain {
  private static final long DEFAULT_IDLE_EXIT_MS = 10 * 60 * 1000;

  public static void main(String[] argv) throws Exception {
    if (argv.length < 3) {
      System.err.println("ZelkDaemonMain: expected <daemon dir> <regular|bsp> <true|false>, got " + Arrays.toString(argv));
      System.exit(2);
    }
    Path dir = Paths.get(argv[0]);
    List<String> runArgs = Arrays.asList(argv).subList(0, 3);
    startScript(System.getenv("ZELK_TEST_DAEMON_START"));

    DaemonLock lock = DaemonLock.of(dir.resolve("daemonLock"), Boolean.parseBoolean(argv[2]));
    lock.acquire();
    ServerSocket server = new ServerSocket(0, 50, InetAddress.getLoopbackAddress());
    Path processId = dir.resolve("processId");
    writeAtomically(processId, Long.toString(ProcessHandle.current().pid()));
    writeAtomically(dir.resolve("socketPort"), Integer.toString(server.getLocalPort()));
    System.out.println("daemon started on port " + server.getLocalPort());

    AtomicLong lastActivity = new AtomicLong(System.currentTimeMillis());
    long idleExit = idleExitMillis();
    Thread watcher = new Thread(() -> watch(processId, lock, lastActivity, idleExit), "processId watcher");
    watcher.setDaemon(true);
    watcher.start();

    while (true) {
      Socket socket = server.accept();
      lastActivity.set(System.currentTimeMillis());
      Thread t = new Thread(() -> serve(socket, runArgs, lastActivity), "connection");
      t.setDaemon(true);
      t.start();
    }
  }

  private static void startScript(String script) throws InterruptedException {
    if (script == null || script.isEmpty()) return;
    int colon = script.indexOf(':');
    String step = colon < 0 ? script : script.substring(0, colon);
    String value = colon < 0 ? "" : script.substring(colon + 1);
    switch (step) {
      case "die":
        System.out.println("daemon failed to start (stdout)");
        System.err.println("daemon failed to start (stderr)");
        System.exit(value.isEmpty() ? 1 : Integer.parseInt(value));
        break;
      case "nolock":
        Thread.sleep(value.isEmpty() ? 1000 : Long.parseLong(value));
        System.err.println("daemon gave up without its lock");
        System.exit(3);
        break;
      case "slowstart":
        Thread.sleep(Long.parseLong(value));
        break;
      default:
        System.err.println("unknown start script: " + script);
    }
  }

  private static long idleExitMillis() {
    String t = System.getProperty("zelk.server_timeout");
    try {
      if (t != null && !t.isEmpty()) return Long.parseLong(t);
    } catch (NumberFormatException ignored) {
    }
    return DEFAULT_IDLE_EXIT_MS;
  }

  private static void watch(Path processId, DaemonLock lock, AtomicLong lastActivity, long idleExit) {
    while (true) {
      try {
        Thread.sleep(20);
      } catch (InterruptedException e) {
        return;
      }
      boolean retired = !Files.exists(processId);
      boolean idle = System.currentTimeMillis() - lastActivity.get() > idleExit && Connection.active.get() == 0;
      if (retired || idle) {
        System.out.println(retired ? "processId is gone, exiting" : "idle, exiting");
        System.out.flush();
        lock.release();
        Runtime.getRuntime().halt(0);
      }
    }
  }

  private static void serve(Socket socket, List<String> runArgs, AtomicLong lastActivity) {
    try (Socket s = socket) {
      new Connection(s, runArgs).run();
    } catch (Exception e) {
      System.err.println("connection failed: " + e);
    } finally {
      lastActivity.set(System.currentTimeMillis());
    }
  }

  static void writeAtomically(Path file, String text) throws IOException {
    Path tmp = file.resolveSibling(file.getFileName() + ".tmp" + ProcessHandle.current().pid());
    Files.write(tmp, text.getBytes(StandardCharsets.UTF_8));
    Files.move(tmp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
  }
}
