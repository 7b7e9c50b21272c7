package android.app;

public class Activity extends android.content.Context {
  public void finish() { kx.testing.Recorder.record("finish", ""); }

  @Override
  public String toString() { return "Activity"; }
}
