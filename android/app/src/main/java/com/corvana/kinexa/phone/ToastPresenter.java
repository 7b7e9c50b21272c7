package com.corvana.kinexa.phone;

import android.app.Activity;
import android.widget.Toast;

/** Shows a short system toast; toasts belong to the activity's UI thread. */
public final class ToastPresenter {
  public static void show(final Activity activity, final String text) {
    activity.runOnUiThread(new Runnable() {
      @Override
      public void run() {
        Toast.makeText(activity, text, Toast.LENGTH_SHORT).show();
      }
    });
  }

  private ToastPresenter() {}
}
