# kx_embed_text(<target> <file> <symbol>)
#
# Builds <file> into the binary so nothing has to be read at run time: a .cpp
# generated at build time defines
#     extern const char   <symbol>[];      // the file's bytes, then a 0
#     extern const size_t <symbol>_size;   // number of bytes, without the 0
# at global scope, and <target> links it. The bytes are written one by one,
# so any content (UTF-8, quotes, backslashes, NULs) survives unchanged and no
# string-literal length limit of the compiler applies. Editing <file> (or this
# script) regenerates the .cpp on the next build.
#
# The same file is also the generator: add_custom_command runs it with
# `cmake -P` and the variables EMBED_INPUT, EMBED_OUTPUT and EMBED_SYMBOL.

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(var EMBED_INPUT EMBED_OUTPUT EMBED_SYMBOL)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "EmbedText: ${var} is not set")
    endif()
  endforeach()
  if(NOT EMBED_SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "EmbedText: '${EMBED_SYMBOL}' is not a C identifier")
  endif()
  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  # Lines of 16 bytes (CMake's regular expressions have no {n}, hence the
  # spelled-out pattern), then each byte becomes the char literal '\xNN': a
  # plain number above 127 would be a narrowing error for a signed char.
  string(REPEAT "[0-9a-f]" 32 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  file(WRITE "${EMBED_OUTPUT}"
    "// Generated from ${EMBED_INPUT} at build time; edit that file instead.\n"
    "#include <cstddef>\n\n"
    "extern const char ${EMBED_SYMBOL}[];\n"
    "extern const size_t ${EMBED_SYMBOL}_size;\n\n"
    "alignas(16) const char ${EMBED_SYMBOL}[] = {\n${bytes}\n'\\0'};\n"
    "const size_t ${EMBED_SYMBOL}_size = ${byte_count};\n")
  return()
endif()

set(_KX_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(kx_embed_text target file symbol)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "kx_embed_text: no target ${target}")
  endif()
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "kx_embed_text: ${input} does not exist")
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND}
            -DEMBED_INPUT=${input}
            -DEMBED_OUTPUT=${output}
            -DEMBED_SYMBOL=${symbol}
            -P "${_KX_EMBED_TEXT_SCRIPT}"
    DEPENDS "${input}" "${_KX_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${file} as ${symbol}"
    VERBATIM)
  # A library of its own, so this works whether <target> is a static library
  # or still an interface library (a folder without sources yet).
  set(data_target ${target}_embed_${symbol})
  add_library(${data_target} STATIC "${output}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${data_target})
  else()
    target_link_libraries(${target} PUBLIC ${data_target})
  endif()
endfunction()
