package com.corvana.kinexa.phone.push;

import com.corvana.castrel.pushnotifications.PushNotificationsEvents;

/**
 * The push plug-in's callbacks, handed straight to the native library, which
 * registers these methods when it makes its notifications manager. The
 * plug-in calls them on its own threads; the native side copies the
 * arguments and queues the work to the frame thread.
 */
public final class NotificationsEventsAndroid implements PushNotificationsEvents {
  @Override
  public native void OnNotificationReceived(String payload, boolean isRemoteNotification,
      boolean isForegroundNotification, String haldenNotificationId, String haldenTemplateId,
      String haldenJobExecutionId);

  @Override
  public native void OnHaldenRegistrationFinished(String federatedId, String status, String message);

  @Override
  public native void OnHaldenUserDataSet(String jsonResponse, int errorCode, String errorMessage);

  @Override
  public native void OnHaldenUserDataGet(String jsonResponse, int errorCode, String errorMessage);

  @Override
  public native void OnHaldenUserSegmentsGet(String jsonResponse, int errorCode, String errorMessage);

  @Override
  public native void OnHaldenUserDataReset(String jsonResponse, int errorCode, String errorMessage);
}
