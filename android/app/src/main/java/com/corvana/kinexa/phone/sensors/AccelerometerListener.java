package com.corvana.kinexa.phone.sensors;

import android.content.Context;
import android.hardware.Sensor;
import android.hardware.SensorEvent;
import android.hardware.SensorEventListener;
import android.hardware.SensorManager;

/**
 * The accelerometer's readings, handed to the native library as the sensor
 * service delivers them (on the service's thread). The native side knows
 * this listener by the number it was made with.
 */
public final class AccelerometerListener implements SensorEventListener {
  private final long handle;
  private SensorManager manager;

  public AccelerometerListener(long handle) { this.handle = handle; }

  /** False when the phone has no accelerometer or the service refused the listener. */
  public synchronized boolean start(Context context, int samplingPeriodMicros) {
    stop();
    SensorManager service = (SensorManager) context.getSystemService(Context.SENSOR_SERVICE);
    if (service == null) return false;
    Sensor sensor = service.getDefaultSensor(Sensor.TYPE_ACCELEROMETER);
    if (sensor == null || !service.registerListener(this, sensor, samplingPeriodMicros)) return false;
    manager = service;
    return true;
  }

  public synchronized void stop() {
    if (manager != null) manager.unregisterListener(this);
    manager = null;
  }

  @Override
  public void onSensorChanged(SensorEvent event) {
    if (event.values.length >= 3) nativeReading(handle, event.values[0], event.values[1], event.values[2]);
  }

  @Override
  public void onAccuracyChanged(Sensor sensor, int accuracy) {}

  private static native void nativeReading(long handle, float x, float y, float z);
}
