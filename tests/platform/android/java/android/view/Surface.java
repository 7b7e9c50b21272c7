package android.view;

/** Where a producer draws; here, the image reader it belongs to. */
public class Surface {
  public final Object consumer;

  public Surface(Object consumer) { this.consumer = consumer; }
}
