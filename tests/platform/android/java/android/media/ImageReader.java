package android.media;

import java.nio.ByteBuffer;
import kx.testing.Recorder;

/** Holds the newest picture its producer drew and tells its listener, on the producer's thread. */
public class ImageReader {
  public interface OnImageAvailableListener {
    void onImageAvailable(ImageReader reader);
  }

  private final int width;
  private final int height;
  private OnImageAvailableListener listener;
  private Image latest;

  private ImageReader(int width, int height) {
    this.width = width;
    this.height = height;
  }

  public static ImageReader newInstance(int width, int height, int format, int maxImages) {
    Recorder.record("ImageReader.newInstance", width + "x" + height + "," + format);
    return new ImageReader(width, height);
  }

  public android.view.Surface getSurface() { return new android.view.Surface(this); }

  public void setOnImageAvailableListener(OnImageAvailableListener listener, android.os.Handler handler) {
    this.listener = listener;
  }

  public synchronized Image acquireLatestImage() {
    Image image = latest;
    latest = null;
    return image;
  }

  public void close() { Recorder.record("ImageReader.close", ""); }

  /** Producer side: a picture whose red channel is `red`, green the column, blue the row; rows padded. */
  void draw(int red, int padding) {
    int stride = width * 4 + padding;
    ByteBuffer pixels = ByteBuffer.allocateDirect(stride * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int at = y * stride + x * 4;
        pixels.put(at, (byte) red).put(at + 1, (byte) x).put(at + 2, (byte) y).put(at + 3, (byte) 255);
      }
    }
    synchronized (this) {
      latest = new Image(width, height, pixels, stride);
    }
    if (listener != null) listener.onImageAvailable(this);
  }
}
