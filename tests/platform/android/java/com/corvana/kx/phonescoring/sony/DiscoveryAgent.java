package com.corvana.kx.phonescoring.sony;

import java.util.ArrayList;
import java.util.List;
import kx.testing.Recorder;

/** Finds two consoles on a thread of its own, a little after discover(). */
public class DiscoveryAgent {
  public static final class Console {
    public String ip;
    public String name;
    public String titleId;

    Console(String ip, String name, String titleId) {
      this.ip = ip;
      this.name = name;
      this.titleId = titleId;
    }
  }

  private final List<Console> found = new ArrayList<>();
  private volatile boolean completed;

  public DiscoveryAgent() { Recorder.record("DiscoveryAgent.<init>", ""); }

  public void setContext(android.content.Context context) { Recorder.record("setContext", String.valueOf(context)); }

  public void discover(String[] titleIds) {
    Recorder.record("discover", String.join(",", titleIds));
    Thread search = new Thread(() -> {
      try {
        Thread.sleep(50);
      } catch (InterruptedException e) {
        return;
      }
      synchronized (found) {
        found.add(new Console("192.168.1.20", "Living room", titleIds.length > 0 ? titleIds[0] : ""));
        found.add(new Console("192.168.1.21", "\u5c45\u9593 \ud83d\udd7a", "KXPE22002"));
      }
      completed = true;
    });
    search.start();
  }

  public void update() { Recorder.record("update", ""); }

  public boolean isCompleted() { return completed; }

  public int getDiscoveredConsoleCount() {
    synchronized (found) {
      return found.size();
    }
  }

  public Object getDiscoveredConsole(int index) {
    Recorder.record("getDiscoveredConsole", Integer.toString(index));
    synchronized (found) {
      return index >= 0 && index < found.size() ? found.get(index) : null;
    }
  }
}
