# One file per subsystem, each a list of kx_setting() lines.
file(GLOB _kx_setting_files ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(SORT _kx_setting_files)
foreach(_f ${_kx_setting_files})
  if(NOT _f MATCHES "all\\.cmake$")
    include(${_f})
  endif()
endforeach()
