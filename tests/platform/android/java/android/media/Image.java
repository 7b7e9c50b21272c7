package android.media;

import java.nio.ByteBuffer;

public class Image {
  public static class Plane {
    private final ByteBuffer buffer;
    private final int rowStride;

    Plane(ByteBuffer buffer, int rowStride) {
      this.buffer = buffer;
      this.rowStride = rowStride;
    }

    public ByteBuffer getBuffer() { return buffer; }

    public int getRowStride() { return rowStride; }

    public int getPixelStride() { return 4; }
  }

  private final int width;
  private final int height;
  private final Plane plane;

  Image(int width, int height, ByteBuffer buffer, int rowStride) {
    this.width = width;
    this.height = height;
    this.plane = new Plane(buffer, rowStride);
  }

  public int getWidth() { return width; }

  public int getHeight() { return height; }

  public Plane[] getPlanes() { return new Plane[] {plane}; }

  public void close() {}
}
