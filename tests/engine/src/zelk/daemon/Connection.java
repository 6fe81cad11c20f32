package zelk.daemon;

import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * One launcher connection: reads Initialize and the RunCommand ask, runs the
 * command's script over RPC and answers with its exit code or a failure.
 */
final class Connection {
  static final AtomicInteger active = new AtomicInteger();
  /** How often each argument list has been answered with 101 so far. */
  private static final Map<String, Integer> reruns = new ConcurrentHashMap<>();

  private final BufferedReader in;
  private final OutputStream out;
  private final List<String> runArgs;
  private final Object writeLock = new Object();

  Connection(Socket socket, List<String> runArgs) throws IOException {
    this.in = new BufferedReader(new InputStreamReader(socket.getInputStream(), StandardCharsets.UTF_8));
    this.out = socket.getOutputStream();
    this.runArgs = runArgs;
  }

  void run() throws Exception {
    active.incrementAndGet();
    try {
      String initLine = in.readLine();
      if (initLine == null) return;
      Map<String, Object> init = Json.parseObject(initLine);
      Map<String, Object> ask = Json.parseObject(nextLine());
      Object data = ask.get("data");
      String type = data instanceof Map ? (String) ((Map<?, ?>) data).get("$type") : null;
      if (!"Ask".equals(ask.get("$type")) || !("RunCommand".equals(type)
          || "zelk.launcher.DaemonRpc.ClientToServer.RunCommand".equals(type)))
        throw new IllegalStateException("expected the RunCommand ask, got " + ask);
      Command command = new Command(runArgs, initLine, init);
      try {
        int code = command.run();
        send(Json.obj("$type", "Response", "data", List.of(1L, Json.obj("exitCode", (long) code))));
      } catch (Failed f) {
        send(Json.obj("$type", "Response", "data", List.of(0L, f.payload)));
      } catch (Answer a) {
        send(Json.obj("$type", "Response", "data", List.of(1L, Json.obj("exitCode", a.exitCode))));
      }
    } finally {
      active.decrementAndGet();
    }
  }

  private String nextLine() throws IOException {
    while (true) {
      String line = in.readLine();
      if (line == null) throw new IOException("launcher closed the connection");
      if (!line.isEmpty()) return line;
    }
  }

  private void send(Map<String, Object> message) throws IOException {
    byte[] bytes = (Json.write(message) + "\n").getBytes(StandardCharsets.UTF_8);
    synchronized (writeLock) {
      out.write(bytes);
      out.flush();
    }
  }

  /** Sends one request to the launcher and returns the value of its answer. */
  private Object ask(Map<String, Object> request) throws IOException {
    send(Json.obj("$type", "Ask", "data", request));
    Map<String, Object> response = Json.parseObject(nextLine());
    if (!"Response".equals(response.get("$type"))) throw new IOException("expected a response, got " + response);
    List<?> either = (List<?>) response.get("data");
    if (((Number) either.get(0)).intValue() == 0) throw new IOException("launcher failed the request: " + Json.write(either.get(1)));
    return either.get(1);
  }

  /** The daemon's answer is a failure payload instead of a result. */
  static final class Failed extends RuntimeException {
    final Map<String, Object> payload;
    Failed(Map<String, Object> payload) { super(null, null, false, false); this.payload = payload; }
  }

  /** The daemon answers with an exit code that need not fit the launcher's. */
  static final class Answer extends RuntimeException {
    final long exitCode;
    Answer(long exitCode) { super(null, null, false, false); this.exitCode = exitCode; }
  }

  private static List<String> strings(Object list) {
    List<String> l = new ArrayList<>();
    if (list instanceof List) for (Object o : (List<?>) list) l.add(String.valueOf(o));
    return l;
  }

  private static Map<String, String> stringMap(Object map) {
    Map<String, String> m = new LinkedHashMap<>();
    if (map instanceof Map) for (Map.Entry<?, ?> e : ((Map<?, ?>) map).entrySet()) m.put(String.valueOf(e.getKey()), String.valueOf(e.getValue()));
    return m;
  }

  private final class Command extends Engine {
    private final String initLine;
    private final Map<String, String> userProperties;

    Command(List<String> runArgs, String initLine, Map<String, Object> init) {
      super("ZelkDaemonMain", runArgs, strings(init.get("args")), stringMap(init.get("env")));
      this.initLine = initLine;
      this.userProperties = stringMap(init.get("userSpecifiedProperties"));
    }

    private void console(String stream, String text) {
      try {
        send(Json.obj("$type", stream, "msg", Json.obj("$type", "Print", "s", text)));
        send(Json.obj("$type", stream, "msg", "Flush"));
      } catch (IOException e) {
        throw new RuntimeException(e);
      }
    }

    @Override void out(String text) { console("Stdout", text); }
    @Override void err(String text) { console("Stderr", text); }
    @Override String userProperty(String name) { return userProperties.get(name); }

    @Override byte[] readAllStdin() throws IOException {
      ByteArrayOutputStream all = new ByteArrayOutputStream();
      while (true) {
        Map<?, ?> r = (Map<?, ?>) ask(Json.obj("$type", "PollStdin"));
        for (Object b : (List<?>) r.get("bytes")) all.write(((Number) b).intValue());
        if (Boolean.TRUE.equals(r.get("eof"))) return all.toByteArray();
        if (((List<?>) r.get("bytes")).isEmpty()) {
          try {
            Thread.sleep(5);
          } catch (InterruptedException e) {
            throw new IOException(e);
          }
        }
      }
    }

    @Override void daemonStep(String step, String value) {
      try {
        switch (step) {
          case "init": out("init: " + initLine + "\n"); break;
          case "rerun": {
            String key = String.join("\u0000", args);
            int seen = reruns.merge(key, 1, Integer::sum);
            if (seen <= Integer.parseInt(value)) throw new Exit(101);
            break;
          }
          case "pollstdin": out("stdin: " + new String(readAllStdin(), StandardCharsets.UTF_8) + "\n"); break;
          case "subprocess": {
            Map<String, Object> config = Json.obj(
                "cmd", new ArrayList<Object>(Arrays.asList(value.split(","))),
                "env", new LinkedHashMap<String, Object>(),
                "cwd", Paths.get("").toAbsolutePath().toString());
            Map<?, ?> r = (Map<?, ?>) ask(Json.obj("$type", "RunSubprocess", "config", config));
            out("subprocess exit: " + r.get("exitCode") + "\n");
            break;
          }
          case "termdims": {
            Map<?, ?> r = (Map<?, ?>) ask(Json.obj("$type", "GetTerminalDims"));
            out("dims: " + r.get("width") + "x" + r.get("height") + "\n");
            break;
          }
          case "fail": {
            Map<String, Object> frame = Json.obj("declaringClass", "zelk.daemon.Connection",
                "methodName", "run", "fileName", List.of("Connection.java"), "lineNumber", 42L);
            List<Object> exceptions = List.of(
                Json.obj("clsName", "java.lang.IllegalStateException", "msg", value, "stack", List.of(frame)),
                Json.obj("clsName", "java.io.IOException", "msg", "root cause", "stack", List.of()));
            throw new Failed(Json.obj("exceptions", exceptions));
          }
          case "failchain": {
            List<Object> exceptions = new ArrayList<>();
            for (int i = 0; i < Integer.parseInt(value); i++)
              exceptions.add(Json.obj("clsName", "java.lang.RuntimeException", "msg", "link " + i, "stack", List.of()));
            throw new Failed(Json.obj("exceptions", exceptions));
          }
          case "answer": throw new Answer(Long.parseLong(value));
          case "die":
            System.out.flush();
            Runtime.getRuntime().halt(value.isEmpty() ? 1 : Integer.parseInt(value));
            break;
          case "bigprint": {
            long bytes = Long.parseLong(value) * 1024 * 1024;
            String chunkLine = "x".repeat(1023) + "\n";
            String chunk = chunkLine.repeat(64);
            for (long sent = 0; sent < bytes; sent += chunk.length()) out(chunk);
            break;
          }
          default:
            throw new IllegalStateException("unknown daemon step " + step);
        }
      } catch (IOException e) {
        throw new RuntimeException(e);
      }
    }
  }
}
