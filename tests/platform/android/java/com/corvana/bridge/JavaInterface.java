package com.corvana.bridge;

public final class JavaInterface {
  public static int injectActivityJava(android.app.Activity activity) {
    kx.testing.Recorder.record("injectActivityJava", String.valueOf(activity));
    return activity == null ? 0 : 1;
  }

  private JavaInterface() {}
}
