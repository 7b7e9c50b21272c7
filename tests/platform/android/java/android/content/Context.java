package android.content;

import kx.testing.Recorder;

/** The few framework calls the app makes on a context. */
public class Context {
  public static final String SENSOR_SERVICE = "sensor";
  public static final String INPUT_METHOD_SERVICE = "input_method";

  public Object getSystemService(String name) {
    Recorder.record("getSystemService", name);
    if ("vibrator".equals(name)) return new android.os.Vibrator();
    if ("connectivity".equals(name)) return new android.net.ConnectivityManager();
    if (SENSOR_SERVICE.equals(name)) return new android.hardware.SensorManager();
    if (INPUT_METHOD_SERVICE.equals(name)) return new android.view.inputmethod.InputMethodManager();
    return null;
  }

  public java.io.File getFilesDir() {
    Recorder.record("getFilesDir", "");
    return new java.io.File("/data/user/0/com.corvana.kinexa.phone/files");
  }

  public java.io.File getCacheDir() { return new java.io.File("/data/user/0/com.corvana.kinexa.phone/cache"); }

  public void startActivity(Intent intent) { Recorder.record("startActivity", intent.toString()); }
}
