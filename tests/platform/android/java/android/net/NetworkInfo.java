package android.net;

public class NetworkInfo {
  private final int type;

  NetworkInfo(int type) { this.type = type; }

  public boolean isConnected() { return true; }

  public int getType() { return type; }
}
