package com.corvana.kinexa.phone.video;

import android.graphics.PixelFormat;
import android.media.Image;
import android.media.ImageReader;
import android.media.MediaPlayer;
import android.os.Handler;
import android.os.HandlerThread;

/**
 * One video for the native library, over the phone's media player. The
 * pictures are decoded into an image reader whose RGBA pixels go to the
 * native side as they come (on a thread of this helper's own); the player's
 * state changes go there from the player's threads. The native side knows
 * this helper by the number it was made with, and makes a new helper for
 * each video it plays.
 */
public final class VideoPlayerHelper implements MediaPlayer.OnPreparedListener, MediaPlayer.OnCompletionListener,
    MediaPlayer.OnErrorListener, MediaPlayer.OnSeekCompleteListener, ImageReader.OnImageAvailableListener {
  private static final int QUEUED_PICTURES = 2;
  private final long handle;
  private final HandlerThread pictures = new HandlerThread("kx-video-pictures");
  private final MediaPlayer player = new MediaPlayer();
  private ImageReader reader;
  private boolean released;

  public VideoPlayerHelper(long handle) {
    this.handle = handle;
    pictures.start();
    player.setOnPreparedListener(this);
    player.setOnCompletionListener(this);
    player.setOnErrorListener(this);
    player.setOnSeekCompleteListener(this);
  }

  /** Opens the video; the answer is nativePrepared or nativeError. */
  public synchronized void open(String path) throws java.io.IOException {
    player.setDataSource(path);
    player.prepareAsync();
  }

  public synchronized void start() { player.start(); }

  public synchronized void pause() { player.pause(); }

  public synchronized void seekTo(int milliseconds) { player.seekTo(milliseconds); }

  public synchronized int position() { return player.getCurrentPosition(); }

  public synchronized void release() {
    if (released) return;
    released = true;
    player.release();
    if (reader != null) reader.close();
    reader = null;
    pictures.quitSafely();
  }

  @Override
  public synchronized void onPrepared(MediaPlayer mp) {
    if (released) return;
    int width = Math.max(1, mp.getVideoWidth());
    int height = Math.max(1, mp.getVideoHeight());
    reader = ImageReader.newInstance(width, height, PixelFormat.RGBA_8888, QUEUED_PICTURES);
    reader.setOnImageAvailableListener(this, new Handler(pictures.getLooper()));
    mp.setSurface(reader.getSurface());
    nativePrepared(handle, mp.getDuration());
  }

  @Override
  public void onImageAvailable(ImageReader source) {
    Image image = source.acquireLatestImage();
    if (image == null) return;
    try {
      Image.Plane plane = image.getPlanes()[0];
      nativePicture(handle, image.getWidth(), image.getHeight(), plane.getRowStride(), plane.getPixelStride(),
          plane.getBuffer());
    } finally {
      image.close();
    }
  }

  @Override
  public void onSeekComplete(MediaPlayer mp) { nativeSeekCompleted(handle); }

  @Override
  public void onCompletion(MediaPlayer mp) { nativeCompleted(handle); }

  @Override
  public boolean onError(MediaPlayer mp, int what, int extra) {
    nativeError(handle, what, extra);
    return true;
  }

  private static native void nativePrepared(long handle, int durationMilliseconds);

  private static native void nativePicture(long handle, int width, int height, int rowStride, int pixelStride,
      java.nio.ByteBuffer pixels);

  private static native void nativeSeekCompleted(long handle);

  private static native void nativeCompleted(long handle);

  private static native void nativeError(long handle, int what, int extra);
}
