package com.corvana.kinexa.phone;

/** The engine's player class: it publishes the running activity. */
public final class ControllerActivity {
  public static android.app.Activity currentActivity = new android.app.Activity();
}
