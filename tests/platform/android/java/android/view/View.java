package android.view;

import kx.testing.Recorder;

public class View {
  private boolean focused;

  public View(android.content.Context context) {}

  public boolean requestFocus() {
    Recorder.record("requestFocus", "");
    focused = true;
    return true;
  }

  public void clearFocus() {
    Recorder.record("clearFocus", "");
    focused = false;
  }

  public boolean isFocused() { return focused; }

  public android.os.IBinder getWindowToken() { return new android.os.IBinder() {}; }

  public boolean onKeyPreIme(int keyCode, KeyEvent event) { return false; }

  /** As the framework does for the focused view before the keyboard sees the key. */
  public boolean dispatchKeyEventPreIme(KeyEvent event) { return onKeyPreIme(event.getKeyCode(), event); }
}
