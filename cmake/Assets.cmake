# The app's pictures and sounds are drawn by scripts in scripts/ (from
# geometry and sine waves), not kept as binaries in the repository. Each
# build folder has an assets/ of its own: the drawn pictures and sounds are
# written there, and the hand-written parts (layouts, strings) are links to
# the source tree, so edits to a layout show without a rebuild and the
# source tree is never written to.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KX_ASSETS_BUILD_DIR ${PROJECT_BINARY_DIR}/assets)
file(MAKE_DIRECTORY ${KX_ASSETS_BUILD_DIR})
file(GLOB _kx_asset_parts LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/assets/*)
foreach(_part ${_kx_asset_parts})
  get_filename_component(_name ${_part} NAME)
  # images/ and sounds/ in the source tree are left-overs of older builds.
  if(IS_DIRECTORY ${_part} AND NOT _name MATCHES "^(images|sounds)$" AND NOT EXISTS ${KX_ASSETS_BUILD_DIR}/${_name})
    file(CREATE_LINK ${_part} ${KX_ASSETS_BUILD_DIR}/${_name} SYMBOLIC)
  endif()
endforeach()
set(_kx_assets_stamp ${PROJECT_BINARY_DIR}/generated/assets.stamp)
add_custom_command(
  OUTPUT ${_kx_assets_stamp}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-assets --out ${KX_ASSETS_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-flags ${KX_ASSETS_BUILD_DIR}/images/Flags
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-older-game-art --out ${KX_ASSETS_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/generate-wizard-pictures --out ${KX_ASSETS_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${_kx_assets_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/generate-assets ${PROJECT_SOURCE_DIR}/scripts/generate-flags
          ${PROJECT_SOURCE_DIR}/scripts/generate-older-game-art ${PROJECT_SOURCE_DIR}/scripts/generate-wizard-pictures
  COMMENT "Drawing the app's pictures and sounds"
  VERBATIM)
add_custom_target(kx_generated_assets ALL DEPENDS ${_kx_assets_stamp})
