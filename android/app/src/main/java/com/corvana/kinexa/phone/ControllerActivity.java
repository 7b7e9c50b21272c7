package com.corvana.kinexa.phone;

import android.app.Activity;
import android.os.Bundle;

/**
 * The app's one activity: SDL's activity, which loads the native library
 * "main", plus the static "currentActivity" that the native plug-in calls
 * read their context from.
 */
public class ControllerActivity extends org.libsdl.app.SDLActivity {
  public static Activity currentActivity;

  @Override
  protected void onCreate(Bundle savedInstanceState) {
    currentActivity = this;
    super.onCreate(savedInstanceState);
  }

  @Override
  protected void onDestroy() {
    if (currentActivity == this) currentActivity = null;
    super.onDestroy();
  }

  @Override
  protected String[] getLibraries() {
    return new String[] {"SDL2", "SDL2_image", "SDL2_mixer", "SDL2_ttf", "main"};
  }
}
