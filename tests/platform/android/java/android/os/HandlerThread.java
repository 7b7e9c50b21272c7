package android.os;

import kx.testing.Recorder;

public class HandlerThread {
  private final String name;

  public HandlerThread(String name) { this.name = name; }

  public void start() {}

  public Looper getLooper() { return new Looper(); }

  public boolean quitSafely() {
    Recorder.record("quitSafely", name);
    return true;
  }
}
