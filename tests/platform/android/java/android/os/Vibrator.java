package android.os;

public class Vibrator {
  public void vibrate(long milliseconds) { kx.testing.Recorder.record("vibrate", Long.toString(milliseconds)); }
}
