package android.app;

public class Activity extends android.content.Context {
  @Override
  public String toString() { return "Activity"; }
}
