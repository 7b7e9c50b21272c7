# Interface engine.
kx_setting(KX_UI_ASSETS_DIR STRING "${PROJECT_SOURCE_DIR}/assets" "Assets folder used when none is set at run time and none lies next to the executable")
