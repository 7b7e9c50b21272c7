/*
 * Hands out the two folder paths the build defines as macros.
 */
#include "testing/build_paths.h"

namespace kx::testing {

const char* SourceDir() { return KX_SOURCE_DIR; }
const char* BinaryDir() { return KX_BINARY_DIR; }

}  // namespace kx::testing
