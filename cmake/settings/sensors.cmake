# Sensors of the desktop build.
kx_setting(KX_ACCEL_SAMPLE_RATE_HZ INT 100 "Readings per second of the desktop accelerometer sources")
