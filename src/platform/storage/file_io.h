// Whole-file reads and crash-safe whole-file writes for the small state files
// the app keeps (preferences, device id, access tokens).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kx::platform {

enum class ReadFileResult : int { Ok = 0, Missing = 1, Failed = 2 };

// Reads all of `path` into `content`. `error` (when given) receives the
// reason of a failure.
ReadFileResult ReadWholeFile(const std::filesystem::path& path, std::string& content,
                             std::string* error = nullptr);

// Replaces `path` with `content` so that, whatever happens during the call
// (a crash, a full disk, a power cut), the file afterwards holds either its
// old content whole or the new content whole. The bytes go to a temporary
// file beside it (TemporaryPathFor), which is synced, renamed over `path`,
// and the folder synced so that the rename itself is durable. The folder is
// created when missing. The new file gets exactly `mode` whatever the umask.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned mode = 0644,
                         std::string* error = nullptr);

// The temporary file WriteFileAtomically uses for `path`. A crash can leave
// it behind; the next write truncates it.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

// Test hook: while enabled, WriteFileAtomically stops after writing half of
// its bytes to the temporary file and fails, as a process killed there
// would: the temporary file stays, the target is untouched.
void SetAtomicWriteCrashForTesting(bool enabled);

}  // namespace kx::platform
