package android.app;

public class Activity extends android.content.Context {
  public void finish() { kx.testing.Recorder.record("finish", ""); }

  /** Runs the action on a thread standing for the UI thread and waits for it. */
  public void runOnUiThread(Runnable action) {
    kx.testing.Recorder.failIfAsked("runOnUiThread");
    Thread ui = new Thread(action, "ui");
    ui.start();
    try {
      ui.join();
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  public void addContentView(android.view.View view, android.view.ViewGroup.LayoutParams params) {
    kx.testing.Recorder.record("addContentView", params.width + "x" + params.height);
  }

  @Override
  public String toString() { return "Activity"; }
}
