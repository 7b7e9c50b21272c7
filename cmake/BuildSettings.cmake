# Build settings: values fixed when the app is built (identifiers, hosts, the
# debug flag). Each is a cache variable so a build can override it, and all of
# them land in one generated header, generated/platform/build_settings.h.
# To add one: a kx_setting() line here and nothing else.

set(KX_SETTINGS_BODY "")

# kx_setting(<NAME> <STRING|INT|BOOL> <default> <doc>)
macro(kx_setting name kind default doc)
  set(${name} "${default}" CACHE STRING "${doc}")
  if("${kind}" STREQUAL "STRING")
    string(APPEND KX_SETTINGS_BODY "// ${doc}\ninline constexpr const char* ${name} = \"${${name}}\";\n")
  elseif("${kind}" STREQUAL "INT")
    string(APPEND KX_SETTINGS_BODY "// ${doc}\ninline constexpr int ${name} = ${${name}};\n")
  else()
    if(${name})
      string(APPEND KX_SETTINGS_BODY "// ${doc}\ninline constexpr bool ${name} = true;\n")
    else()
      string(APPEND KX_SETTINGS_BODY "// ${doc}\ninline constexpr bool ${name} = false;\n")
    endif()
  endif()
endmacro()

if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_kx_debug_default ON)
else()
  set(_kx_debug_default OFF)
endif()
kx_setting(KX_DEBUG_BUILD BOOL ${_kx_debug_default} "Debug flavour of the app (debug menus, proxy switch)")
kx_setting(KX_APP_VERSION STRING "${PROJECT_VERSION}" "Version of the app as shown to users and services")

# Later settings are appended below by the subsystems that need them.
include(${CMAKE_CURRENT_LIST_DIR}/settings/all.cmake OPTIONAL)

configure_file(${PROJECT_SOURCE_DIR}/src/platform/settings/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/platform/build_settings.h @ONLY)
