/*
 * Reads and replaces whole files through POSIX descriptors. A write goes to a temporary file
 * beside the target, is synced and closed, and only then renamed over the target, so readers of
 * the target's name see the old bytes or the new ones; the folder is synced last. That order must
 * stay: renaming earlier could expose a file whose bytes are not yet on disk. Failures come back
 * as return values, with a text for callers that pass an error string.
 */
#include "platform/storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kx::platform {
namespace {

std::atomic<bool> g_crashHalfway{false};

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reads errno, so it has to run before any other call that could change it.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Owns one descriptor and closes it on scope exit; copying is disabled because two owners would
// close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now, so that a failing close (delayed write errors) is seen.
  bool Close() {
    int fd = fd_;
    // Cleared before closing so that the destructor does not close the number again, even when
    // close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept fewer bytes than asked: if 100 are given and 60 taken, the next round sends
    // the remaining 40.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// 0, or the errno of the failure.
int SyncFolder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return errno;
  // errno is copied into the return value before the destructor of dir runs its own close.
  return ::fsync(dir.get()) == 0 ? 0 : errno;
}

}  // namespace

ReadFileResult ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string* error) {
  content.clear();
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.ok()) {
    // A missing file is a normal outcome with its own result, and error is left untouched.
    if (errno == ENOENT) return ReadFileResult::Missing;
    SetError(error, Errno("open"));
    return ReadFileResult::Failed;
  }
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, Errno("read"));
      // Drops the part already read, so a failed read never hands back a truncated file.
      content.clear();
      return ReadFileResult::Failed;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return ReadFileResult::Ok;
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  // Appends to the name without a separator, "prefs.json" giving "prefs.json.tmp"; staying in the
  // same folder lets rename work within one directory.
  temporary += ".tmp";
  return temporary;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, unsigned mode,
                         std::string* error) {
  std::filesystem::path folder = path.parent_path();
  // A bare file name has an empty parent, which could be neither created nor opened for the sync.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    SetError(error, "create folder " + folder.string() + ": " + ec.message());
    return false;
  }

  const std::filesystem::path temporary = TemporaryPathFor(path);
  auto fail = [&](const char* what) {
    // The text is built before unlink, which may overwrite errno.
    SetError(error, Errno(what));
    ::unlink(temporary.c_str());
    return false;
  };
  // O_NOFOLLOW: a link planted at the temporary name must not redirect the write.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(mode)));
  if (!file.ok()) {
    SetError(error, Errno("open temporary file"));
    return false;
  }
  // A temporary file left by an earlier crash keeps its old mode through O_CREAT.
  if (::fchmod(file.get(), static_cast<mode_t>(mode)) != 0) return fail("chmod temporary file");

  if (g_crashHalfway.load()) {
    // Half is rounded down, so 5 bytes leave 2; returning without fail() keeps the temporary file
    // in place.
    WriteAll(file.get(), content.substr(0, content.size() / 2));
    SetError(error, "write interrupted (test hook)");
    return false;
  }

  if (!WriteAll(file.get(), content)) return fail("write temporary file");
  if (::fsync(file.get()) != 0) return fail("fsync temporary file");
  if (!file.Close()) return fail("close temporary file");
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename");
  // Some file systems cannot sync a folder; the rename is then as durable as they make it.
  int syncError = SyncFolder(folder);
  if (syncError != 0 && syncError != EINVAL && syncError != ENOTSUP) {
    SetError(error, std::string("fsync folder: ") + std::strerror(syncError));
    return false;
  }
  return true;
}

void SetAtomicWriteCrashForTesting(bool enabled) { g_crashHalfway.store(enabled); }

}  // namespace kx::platform
