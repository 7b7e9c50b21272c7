package android.widget;

import kx.testing.Recorder;

public class Toast {
  public static final int LENGTH_SHORT = 0;
  public static final int LENGTH_LONG = 1;
  private final String text;

  private Toast(String text) { this.text = text; }

  public static Toast makeText(android.content.Context context, CharSequence text, int duration) {
    Recorder.record("Toast.makeText", context + "," + text + "," + duration + "," + Thread.currentThread().getName());
    return new Toast(text.toString());
  }

  public void show() { Recorder.record("Toast.show", text); }
}
