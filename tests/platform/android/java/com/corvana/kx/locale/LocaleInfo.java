package com.corvana.kx.locale;

import kx.testing.Recorder;

public final class LocaleInfo {
  public static String getLanguage() {
    Recorder.record("getLanguage", "");
    return Recorder.language;
  }

  public static String getCountry() {
    Recorder.record("getCountry", "");
    return Recorder.country;
  }

  private LocaleInfo() {}
}
