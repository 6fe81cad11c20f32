package zelk.daemon;

public final class ZelkNoDaemonMain {
  public static void main(String[] args) throws Exception { NoDaemonEngine.main("ZelkNoDaemonMain", args); }
}
