# Interface engine.
# Build folders made before the assets moved into the build folder still
# hold the source tree's folder here.
if(KX_UI_ASSETS_DIR STREQUAL "${PROJECT_SOURCE_DIR}/assets")
  unset(KX_UI_ASSETS_DIR CACHE)
endif()
kx_setting(KX_UI_ASSETS_DIR STRING "${PROJECT_BINARY_DIR}/assets" "Assets folder used when none is set at run time and none lies next to the executable")
