package android.view.inputmethod;

import kx.testing.Recorder;

/** Records what was shown; the test's keyboard types into the view it last showed. */
public class InputMethodManager {
  public static volatile android.view.View shown;

  public boolean showSoftInput(android.view.View view, int flags) {
    Recorder.record("showSoftInput", Thread.currentThread().getName());
    shown = view;
    return true;
  }

  public boolean hideSoftInputFromWindow(android.os.IBinder token, int flags) {
    Recorder.record("hideSoftInputFromWindow", Thread.currentThread().getName());
    return true;
  }
}
