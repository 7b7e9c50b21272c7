// Where this checkout and its build folder are, for tests that read the
// project's files (scenarios, layouts, string table) or run the built
// programs.
//
// The two paths are compiled into one small source only, so that every
// other test object is the same in any checkout and a shared compiler cache
// can reuse it.
#pragma once

namespace kx::testing {

// The checkout's top folder, without a trailing slash.
const char* SourceDir();
// The build folder's top, without a trailing slash.
const char* BinaryDir();

}  // namespace kx::testing
