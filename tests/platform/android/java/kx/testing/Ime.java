package kx.testing;

import android.view.KeyEvent;
import android.view.inputmethod.EditorInfo;
import android.view.inputmethod.InputMethodManager;
import android.widget.TextView;

/** The player at the phone's keyboard: each key on a thread of the keyboard's own, as the UI thread is. */
public final class Ime {
  private static void onImeThread(Runnable action) throws InterruptedException {
    Thread ime = new Thread(action, "ime");
    ime.start();
    ime.join();
  }

  private static TextView field() { return (TextView) InputMethodManager.shown; }

  public static void type(final String text) throws InterruptedException {
    onImeThread(() -> field().setText(field().getText().toString() + text));
  }

  public static void replace(final String text) throws InterruptedException { onImeThread(() -> field().setText(text)); }

  public static void done() throws InterruptedException {
    onImeThread(() -> field().onEditorAction(EditorInfo.IME_ACTION_DONE));
  }

  public static void back() throws InterruptedException {
    onImeThread(() -> field().dispatchKeyEventPreIme(new KeyEvent(KeyEvent.ACTION_UP, KeyEvent.KEYCODE_BACK)));
  }

  private Ime() {}
}
