package android.net;

import kx.testing.Recorder;

/** Answers with the network the test chose (Recorder.networkType, -1: none). */
public class ConnectivityManager {
  public NetworkInfo getActiveNetworkInfo() {
    Recorder.record("getActiveNetworkInfo", "");
    return Recorder.networkType < 0 ? null : new NetworkInfo(Recorder.networkType);
  }
}
