package android.content;

import kx.testing.Recorder;

/** The few framework calls the app makes on a context. */
public class Context {
  public Object getSystemService(String name) {
    Recorder.record("getSystemService", name);
    if ("vibrator".equals(name)) return new android.os.Vibrator();
    if ("connectivity".equals(name)) return new android.net.ConnectivityManager();
    return null;
  }

  public void startActivity(Intent intent) { Recorder.record("startActivity", intent.toString()); }
}
