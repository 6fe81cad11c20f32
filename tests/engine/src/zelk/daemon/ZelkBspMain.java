package zelk.daemon;

public final class ZelkBspMain {
  public static void main(String[] args) throws Exception { NoDaemonEngine.main("ZelkBspMain", args); }
}
