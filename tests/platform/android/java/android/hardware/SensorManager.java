package android.hardware;

import java.util.ArrayList;
import java.util.List;
import kx.testing.Recorder;

/**
 * The sensor service: one accelerometer unless a test took it away; the
 * test's readings are delivered on a thread of the service's own.
 */
public class SensorManager {
  public static boolean hasAccelerometer = true;
  private static final List<SensorEventListener> listeners = new ArrayList<>();

  public Sensor getDefaultSensor(int type) {
    Recorder.record("getDefaultSensor", Integer.toString(type));
    return type == Sensor.TYPE_ACCELEROMETER && hasAccelerometer ? new Sensor() : null;
  }

  public boolean registerListener(SensorEventListener listener, Sensor sensor, int samplingPeriodUs) {
    Recorder.record("registerListener", Integer.toString(samplingPeriodUs));
    synchronized (listeners) {
      listeners.add(listener);
    }
    return true;
  }

  public void unregisterListener(SensorEventListener listener) {
    Recorder.record("unregisterListener", "");
    synchronized (listeners) {
      listeners.remove(listener);
    }
  }

  /** Test side: each reading (x, y, z in turn) to every registered listener, from the "sensor" thread. */
  public static void deliver(final float[] readings) throws InterruptedException {
    final List<SensorEventListener> targets;
    synchronized (listeners) {
      targets = new ArrayList<>(listeners);
    }
    Thread service = new Thread(() -> {
      for (int i = 0; i + 2 < readings.length; i += 3) {
        for (SensorEventListener l : targets) {
          l.onSensorChanged(new SensorEvent(new float[] {readings[i], readings[i + 1], readings[i + 2]}));
        }
      }
    }, "sensor");
    service.start();
    service.join();
  }

  public static void reset() {
    hasAccelerometer = true;
    synchronized (listeners) {
      listeners.clear();
    }
  }
}
