package android.media;

import kx.testing.Recorder;

/**
 * The phone's media player, driven by the test: each state change and each
 * picture comes from a thread of the player's own, as on a phone. A path
 * containing "missing" cannot be opened. The newest player is reachable as
 * `current`.
 */
public class MediaPlayer {
  public interface OnPreparedListener {
    void onPrepared(MediaPlayer mp);
  }

  public interface OnCompletionListener {
    void onCompletion(MediaPlayer mp);
  }

  public interface OnErrorListener {
    boolean onError(MediaPlayer mp, int what, int extra);
  }

  public interface OnSeekCompleteListener {
    void onSeekComplete(MediaPlayer mp);
  }

  public static volatile MediaPlayer current;
  private OnPreparedListener prepared;
  private OnCompletionListener completion;
  private OnErrorListener error;
  private OnSeekCompleteListener seek;
  private android.view.Surface surface;
  private volatile int position;

  public MediaPlayer() { current = this; }

  public void setOnPreparedListener(OnPreparedListener l) { prepared = l; }

  public void setOnCompletionListener(OnCompletionListener l) { completion = l; }

  public void setOnErrorListener(OnErrorListener l) { error = l; }

  public void setOnSeekCompleteListener(OnSeekCompleteListener l) { seek = l; }

  public void setDataSource(String path) throws java.io.IOException {
    Recorder.record("setDataSource", path);
    if (path.contains("missing")) throw new java.io.FileNotFoundException(path);
  }

  public void prepareAsync() {
    Recorder.record("prepareAsync", "");
    new Thread(() -> prepared.onPrepared(this), "media").start();  // truly later, as on a phone
  }

  public void setSurface(android.view.Surface s) { surface = s; }

  public int getVideoWidth() { return 4; }

  public int getVideoHeight() { return 3; }

  public int getDuration() { return 2500; }

  public int getCurrentPosition() { return position; }

  public void start() { Recorder.record("start", ""); }

  public void pause() { Recorder.record("pause", ""); }

  public void seekTo(int milliseconds) {
    Recorder.record("seekTo", Integer.toString(milliseconds));
    position = milliseconds;
    onPlayersThread(() -> seek.onSeekComplete(this));
  }

  public void release() { Recorder.record("release", ""); }

  /** Test side: the player reached `milliseconds` and drew its picture there. */
  public void render(int milliseconds, int rowPadding) {
    position = milliseconds;
    onPlayersThread(() -> ((ImageReader) surface.consumer).draw(milliseconds / 10, rowPadding));
  }

  public void complete() { onPlayersThread(() -> completion.onCompletion(this)); }

  public void fail(int what, int extra) { onPlayersThread(() -> error.onError(this, what, extra)); }

  private static void onPlayersThread(Runnable action) {
    Thread thread = new Thread(action, "media");
    thread.start();
    try {
      thread.join();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }
}
