# Helpers that keep each folder's CMakeLists.txt to one line: a folder's
# sources are found by globbing, so adding a file needs no CMake edit.

# kx_library(<name> [DIR <sub>] [EXCLUDE <subs...>] DEPS <targets...>)
# A static library of every .cpp under the calling folder (or its DIR),
# leaving out the EXCLUDE sub-folders, which hold libraries of their own.
function(kx_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(root ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${root}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${root}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# kx_test(<name> [EXCLUDE <subs...>] DEPS <targets...>)
# One GoogleTest binary of every .cpp under the calling folder (leaving out
# the EXCLUDE sub-folders, which have binaries of their own), registered
# with CTest test by test.
function(kx_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kx_testing GTest::gtest GTest::gmock GTest::gtest_main)
  # Under the sanitizers the tests' own code is compiled without optimisation:
  # it is half of such a build's compile time, and the code it checks keeps
  # its optimisation.
  if(KX_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# kx_unoptimized_under_sanitizers(<sources...>)
# Under the sanitizers, the given sources (relative to the calling folder) are
# compiled without optimisation. They are the network peers and transports
# built on Beast's composed operations: optimising those takes the compiler
# minutes per file, while at run time they wait on sockets; the sanitizers'
# checks are the same at -O0. Plain builds keep their optimisation.
function(kx_unoptimized_under_sanitizers)
  if(KX_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
endfunction()
