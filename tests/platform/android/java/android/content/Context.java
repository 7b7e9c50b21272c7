package android.content;

/** The few framework calls the app makes on a context. */
public class Context {
  public Object getSystemService(String name) {
    kx.testing.Recorder.record("getSystemService", name);
    return "vibrator".equals(name) ? new android.os.Vibrator() : null;
  }
}
