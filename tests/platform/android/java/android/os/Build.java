package android.os;

public final class Build {
  public static final String MODEL = "Pixel \u30c6\u30b9\u30c8";

  public static final class VERSION {
    public static final String RELEASE = "14";
  }
}
