package kx.testing;

import java.util.ArrayList;
import java.util.List;

/** What the stand-in plug-ins were asked, and how they should misbehave. */
public final class Recorder {
  private static final List<String> calls = new ArrayList<>();
  private static String failingMethod = "";
  public static String language = "en";
  public static String country = "US";
  public static int networkType = 1;

  public static synchronized void reset() {
    calls.clear();
    failingMethod = "";
    language = "en";
    country = "US";
    networkType = 1;
    android.hardware.SensorManager.reset();
    android.view.inputmethod.InputMethodManager.shown = null;
    android.media.MediaPlayer.current = null;
  }

  public static synchronized void setNetworkType(int type) { networkType = type; }

  public static synchronized void failIn(String method) { failingMethod = method; }

  public static synchronized void setLocale(String lang, String ctry) {
    language = lang;
    country = ctry;
  }

  /** Records the call; throws when the test asked this method to fail. */
  public static synchronized void record(String method, String detail) {
    calls.add(detail.isEmpty() ? method : method + ":" + detail);
    if (method.equals(failingMethod)) throw new IllegalStateException("stand-in failure in " + method);
  }

  /** Throws, without recording, when the test asked this method to fail. */
  public static synchronized void failIfAsked(String method) {
    if (method.equals(failingMethod)) throw new IllegalStateException("stand-in failure in " + method);
  }

  public static synchronized String joined() { return String.join("\n", calls); }

  /** Echoes a text back with its length in code points, to check conversions. */
  public static String describe(String text) {
    return text.codePointCount(0, text.length()) + "|" + text.length() + "|" + text;
  }

  private Recorder() {}
}
