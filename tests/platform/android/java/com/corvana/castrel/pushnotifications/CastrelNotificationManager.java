package com.corvana.castrel.pushnotifications;

import kx.testing.Recorder;

/**
 * Stand-in of the push plug-in's manager: records every call; registering
 * answers from a thread of its own, as the service's callbacks do, with a
 * local notification and the registration result.
 */
public final class CastrelNotificationManager {
  private PushNotificationsEvents events;

  public CastrelNotificationManager() { Recorder.record("CastrelNotificationManager.<init>", ""); }

  public void initialize(android.app.Activity activity, PushNotificationsEvents events) {
    Recorder.record("initialize", activity + "," + events.getClass().getSimpleName());
    this.events = events;
  }

  public void setTimeout(int timeout) { Recorder.record("setTimeout", Integer.toString(timeout)); }

  public void enableNotificationsInForeground(boolean enabled) {
    Recorder.record("enableNotificationsInForeground", Boolean.toString(enabled));
  }

  public void enableForegroundNotificationsCallback(boolean enabled) {
    Recorder.record("enableForegroundNotificationsCallback", Boolean.toString(enabled));
  }

  public void clearAllScheduledNotifications() { Recorder.record("clearAllScheduledNotifications", ""); }

  public void checkAppWasOpenedViaNotification(android.app.Activity activity) {
    Recorder.record("checkAppWasOpenedViaNotification", activity.toString());
  }

  public boolean checkNotificationPermission() {
    Recorder.record("checkNotificationPermission", "");
    return true;
  }

  public void requestNotificationPermission() { Recorder.record("requestNotificationPermission", ""); }

  public void registerForRemoteNotifications() {
    Recorder.record("registerForRemoteNotifications", "");
    final PushNotificationsEvents target = events;
    Thread thread = new Thread(new Runnable() {
      @Override
      public void run() {
        target.OnNotificationReceived("{\"id\":7,\"link\":\"kx://news/\u5c45\u9593\",\"type\":2}", false, true,
            "n-1", "t-\ud83d\udd7a", "j-3");
        target.OnHaldenRegistrationFinished("fed-9", "ok", "registered");
        target.OnHaldenUserDataSet("{}", 5, "set");
      }
    }, "push-service");
    thread.start();
  }

  public String getToken() {
    Recorder.record("getToken", "");
    return "token-\u30c8\u30fc\u30af\u30f3";
  }
}
