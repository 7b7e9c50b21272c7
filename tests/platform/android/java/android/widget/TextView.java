package android.widget;

import android.text.Editable;
import android.text.TextWatcher;
import android.view.KeyEvent;
import java.util.ArrayList;
import java.util.List;
import kx.testing.Recorder;

public class TextView extends android.view.View {
  public interface OnEditorActionListener {
    boolean onEditorAction(TextView view, int actionId, KeyEvent event);
  }

  private static final class Text implements Editable {
    private final String value;

    Text(String value) { this.value = value; }

    @Override
    public int length() { return value.length(); }

    @Override
    public char charAt(int index) { return value.charAt(index); }

    @Override
    public CharSequence subSequence(int start, int end) { return value.subSequence(start, end); }

    @Override
    public String toString() { return value; }
  }

  private final List<TextWatcher> watchers = new ArrayList<>();
  private OnEditorActionListener actionListener;
  private Editable text = new Text("");

  public TextView(android.content.Context context) { super(context); }

  public void setText(CharSequence value) {
    text = new Text(value.toString());
    for (TextWatcher w : watchers) w.afterTextChanged(text);
  }

  public Editable getText() { return text; }

  public void setInputType(int type) { Recorder.record("setInputType", Integer.toString(type)); }

  public void setImeOptions(int options) { Recorder.record("setImeOptions", Integer.toHexString(options)); }

  public void setSingleLine(boolean single) {}

  public void addTextChangedListener(TextWatcher watcher) { watchers.add(watcher); }

  public void setOnEditorActionListener(OnEditorActionListener listener) { actionListener = listener; }

  /** As the keyboard's action key does. */
  public void onEditorAction(int actionCode) {
    if (actionListener != null) actionListener.onEditorAction(this, actionCode, null);
  }
}
