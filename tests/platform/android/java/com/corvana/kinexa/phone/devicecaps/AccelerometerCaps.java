package com.corvana.kinexa.phone.devicecaps;

import kx.testing.Recorder;

public class AccelerometerCaps {
  private android.content.Context context;

  public AccelerometerCaps() { Recorder.record("AccelerometerCaps.<init>", ""); }

  public void setContext(android.content.Context context) {
    this.context = context;
    Recorder.record("setContext", String.valueOf(context));
  }

  public float getAccelerometerMaxRange() {
    Recorder.record("getAccelerometerMaxRange", "");
    return context == null ? -1f : 39.2266f;
  }
}
