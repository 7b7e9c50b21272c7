# The app's pictures and sounds are drawn by scripts in scripts/ (from
# geometry and sine waves), not kept as binaries in the repository. They are
# written into the source tree's assets/ once per build folder, so the app
# and the tests find them where the layouts and strings are.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_kx_assets ${PROJECT_SOURCE_DIR}/assets)
set(_kx_assets_stamp ${PROJECT_BINARY_DIR}/generated/assets.stamp)
add_custom_command(
  OUTPUT ${_kx_assets_stamp}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-assets --out ${_kx_assets}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-flags ${_kx_assets}/images/Flags
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-older-game-art --out ${_kx_assets}
  COMMAND ${CMAKE_COMMAND} -E touch ${_kx_assets_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/generate-assets ${PROJECT_SOURCE_DIR}/scripts/generate-flags
          ${PROJECT_SOURCE_DIR}/scripts/generate-older-game-art
  COMMENT "Drawing the app's pictures and sounds"
  VERBATIM)
add_custom_target(kx_generated_assets ALL DEPENDS ${_kx_assets_stamp})
