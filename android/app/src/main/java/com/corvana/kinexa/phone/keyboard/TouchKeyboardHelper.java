package com.corvana.kinexa.phone.keyboard;

import android.app.Activity;
import android.content.Context;
import android.text.Editable;
import android.text.TextWatcher;
import android.view.KeyEvent;
import android.view.ViewGroup;
import android.view.inputmethod.EditorInfo;
import android.view.inputmethod.InputMethodManager;
import android.widget.EditText;
import android.widget.TextView;

/**
 * The phone's on-screen keyboard for the native library's text fields: an
 * invisible one-line field in the activity takes the keyboard's input, and
 * each change, the done key and the back key go to the native side (on the
 * UI thread) with the number of the editing session they belong to, so
 * that the native side can drop what a previous session still sends.
 */
public final class TouchKeyboardHelper {
  private final long handle;
  private final Activity activity;
  private Field field;
  private int session = -1;

  public TouchKeyboardHelper(long handle, Activity activity) {
    this.handle = handle;
    this.activity = activity;
  }

  /** Shows the keyboard editing text; inputType is the framework's InputType bits. */
  public void show(final String text, final int inputType, final int newSession) {
    activity.runOnUiThread(new Runnable() {
      @Override
      public void run() {
        if (field == null) {
          field = new Field(activity);
          activity.addContentView(field, new ViewGroup.LayoutParams(1, 1));
        }
        session = -1;  // the text set here is the native side's own
        field.setInputType(inputType);
        field.setImeOptions(EditorInfo.IME_ACTION_DONE | EditorInfo.IME_FLAG_NO_EXTRACT_UI);
        field.setText(text);
        session = newSession;
        field.requestFocus();
        inputMethods().showSoftInput(field, 0);
      }
    });
  }

  public void hide() {
    activity.runOnUiThread(new Runnable() {
      @Override
      public void run() {
        session = -1;
        if (field == null) return;
        inputMethods().hideSoftInputFromWindow(field.getWindowToken(), 0);
        field.clearFocus();
      }
    });
  }

  private InputMethodManager inputMethods() {
    return (InputMethodManager) activity.getSystemService(Context.INPUT_METHOD_SERVICE);
  }

  private final class Field extends EditText implements TextWatcher, TextView.OnEditorActionListener {
    Field(Context context) {
      super(context);
      setSingleLine(true);
      addTextChangedListener(this);
      setOnEditorActionListener(this);
    }

    @Override
    public void beforeTextChanged(CharSequence s, int start, int count, int after) {}

    @Override
    public void onTextChanged(CharSequence s, int start, int before, int count) {}

    @Override
    public void afterTextChanged(Editable s) {
      if (session >= 0) nativeTextChanged(handle, session, s.toString());
    }

    @Override
    public boolean onEditorAction(TextView view, int actionId, KeyEvent event) {
      boolean enter = event != null && event.getKeyCode() == KeyEvent.KEYCODE_ENTER;
      if (session < 0 || (actionId != EditorInfo.IME_ACTION_DONE && !enter)) return false;
      int ended = session;
      session = -1;
      nativeDone(handle, ended, getText().toString());
      return true;
    }

    @Override
    public boolean onKeyPreIme(int keyCode, KeyEvent event) {
      if (keyCode == KeyEvent.KEYCODE_BACK && event.getAction() == KeyEvent.ACTION_UP && session >= 0) {
        int ended = session;
        session = -1;
        nativeCanceled(handle, ended);
      }
      return false;  // the keyboard still closes as usual
    }
  }

  private static native void nativeTextChanged(long handle, int session, String text);

  private static native void nativeDone(long handle, int session, String text);

  private static native void nativeCanceled(long handle, int session);
}
