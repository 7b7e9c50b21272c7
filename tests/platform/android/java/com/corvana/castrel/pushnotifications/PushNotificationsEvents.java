package com.corvana.castrel.pushnotifications;

/** The push plug-in's callback interface, as the app's proxy implements it. */
public interface PushNotificationsEvents {
  void OnNotificationReceived(String payload, boolean isRemoteNotification, boolean isForegroundNotification,
      String haldenNotificationId, String haldenTemplateId, String haldenJobExecutionId);

  void OnHaldenRegistrationFinished(String federatedId, String status, String message);

  void OnHaldenUserDataSet(String jsonResponse, int errorCode, String errorMessage);

  void OnHaldenUserDataGet(String jsonResponse, int errorCode, String errorMessage);

  void OnHaldenUserSegmentsGet(String jsonResponse, int errorCode, String errorMessage);

  void OnHaldenUserDataReset(String jsonResponse, int errorCode, String errorMessage);
}
