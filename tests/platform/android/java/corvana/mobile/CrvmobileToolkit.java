package corvana.mobile;

import java.util.HashMap;
import java.util.Map;
import kx.testing.Recorder;

public final class CrvmobileToolkit {
  public static android.content.Context _ctx;
  private static final Map<String, String> tokens = new HashMap<>();

  public static String corvanaDeviceUniqueId() {
    Recorder.record("corvanaDeviceUniqueId", "");
    return _ctx == null ? "" : "device-\u00e9\u6f22";
  }

  public static String corvanaUserAgent() {
    Recorder.record("corvanaUserAgent", "");
    return "KinexaController/1.0";
  }

  public static String network_country() {
    Recorder.record("network_country", "");
    return "FR";
  }

  public static double network_time() {
    Recorder.record("network_time", "");
    return 1766620800.5;
  }

  public static String crvmobileAccessToken_get() { return crvmobileAccessToken_get((byte) -1); }

  public static synchronized String crvmobileAccessToken_get(byte environment) {
    Recorder.record("crvmobileAccessToken_get", Byte.toString(environment));
    return tokens.getOrDefault(Byte.toString(environment), "");
  }

  public static boolean crvmobileAccessToken_save(String token) { return crvmobileAccessToken_save((byte) -1, token); }

  public static synchronized boolean crvmobileAccessToken_save(byte environment, String token) {
    Recorder.record("crvmobileAccessToken_save", environment + "=" + token);
    tokens.put(Byte.toString(environment), token);
    return true;
  }

  public static void crvmobileAccessToken_delete() { crvmobileAccessToken_delete((byte) -1); }

  public static synchronized void crvmobileAccessToken_delete(byte environment) {
    Recorder.record("crvmobileAccessToken_delete", Byte.toString(environment));
    tokens.remove(Byte.toString(environment));
  }

  public static Thread network_countryAndTime_init() {
    Recorder.record("network_countryAndTime_init", Thread.currentThread().getName());
    Thread worker = new Thread(() -> {
      try {
        Thread.sleep(30);
      } catch (InterruptedException e) {
        return;
      }
      Recorder.record("countryAndTimeReady", "");
    });
    worker.start();
    return worker;
  }

  private CrvmobileToolkit() {}
}
