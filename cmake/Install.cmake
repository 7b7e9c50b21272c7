# cmake --install BUILD --prefix P lays the desktop app out as
#   P/bin/             the app and the two emulators
#   P/share/kinexa-controller/assets/   drawn pictures and sounds, layouts,
#                      strings and gallery samples (real files, no links)
#   P/share/kinexa-controller/fonts/    the interface fonts
#   P/share/kinexa-controller/scenarios/ the console emulator's scenarios
#   P/share/applications/, P/share/icons/  the menu entry and its icon
# The app finds share/kinexa-controller from its own place, so the prefix
# may be moved after installing.
set(KX_INSTALL_DATA ${CMAKE_INSTALL_DATAROOTDIR}/kinexa-controller)

if(TARGET kinexa-controller)
  install(TARGETS kinexa-controller RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(_tool kx-console-emulator kx-service-emulator)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The hand-written parts from the source tree, the drawn ones from the build
# folder (whose links to the source parts are left out).
set(_kx_source_asset_patterns)
file(GLOB _kx_source_assets LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/assets/*)
foreach(_part ${_kx_source_assets})
  get_filename_component(_name ${_part} NAME)
  if(IS_DIRECTORY ${_part} AND NOT _name MATCHES "^(images|sounds)$")
    install(DIRECTORY ${_part} DESTINATION ${KX_INSTALL_DATA}/assets)
    list(APPEND _kx_source_asset_patterns PATTERN ${_name} EXCLUDE)
  endif()
endforeach()
install(DIRECTORY ${KX_ASSETS_BUILD_DIR}/ DESTINATION ${KX_INSTALL_DATA}/assets ${_kx_source_asset_patterns})

# The fonts the interface is set in, copied from where the build found them.
foreach(_font DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSans-Oblique.ttf DejaVuSans-BoldOblique.ttf
              NotoSansCJK-Regular.ttc NotoSansCJK-Bold.ttc)
  string(MAKE_C_IDENTIFIER ${_font} _id)
  find_file(KX_FONT_FILE_${_id} ${_font} PATHS ${KX_FONT_FOLDERS} NO_DEFAULT_PATH)
  if(KX_FONT_FILE_${_id})
    install(FILES ${KX_FONT_FILE_${_id}} DESTINATION ${KX_INSTALL_DATA}/fonts)
  else()
    message(STATUS "Font ${_font} not found in ${KX_FONT_FOLDERS}: the installed app uses the system's")
  endif()
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/console-emulator/scenarios/ DESTINATION ${KX_INSTALL_DATA}/scenarios)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kinexa-controller.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kinexa-controller.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
