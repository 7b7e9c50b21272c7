# Settings screen and push registration: addresses of the deployment.
kx_setting(KX_CRV_WEBPAGE_URL STRING "https://crv.example/" "The maker's web page, opened from the settings")
# Scheme and host of the push back-end's device registration ("/profile/").
# The desktop build registers with the controller-service emulator.
kx_setting(KX_PUSH_REGISTRATION_URL STRING "http://127.0.0.1:8642" "Scheme and host of the push back-end registration endpoint")
# Frames the desktop push stand-in waits before it hands out its token.
kx_setting(KX_PUSH_TOKEN_DELAY_FRAMES INT 5 "Frames before the desktop push stand-in hands out a token")
# Debug builds: the video of the sample news item the settings can show.
kx_setting(KX_DEMO_VIDEO_URL STRING "file://${PROJECT_BINARY_DIR}/generated/media/test_clip.mp4" "Video of the debug settings' sample news item")
