// The app's persistent key-value store of integers, floats and texts.
// Values live in memory; Save() writes them all to one file in the
// persistent data folder, atomically, so a crash during a save leaves the
// previous save readable. A file that cannot be read is moved aside (kept
// for inspection) and the store starts empty.
//
// Each value keeps its kind: reading a key with the getter of another kind
// gives that getter's default, as if the key were absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace kx::platform {

class PlayerPrefs {
 public:
  static constexpr const char* kFileName = "prefs.json";

  // Reads `file` now. A missing file is an empty store.
  explicit PlayerPrefs(std::filesystem::path file);

  // The process's store, read on first use from the persistent data folder
  // of that moment (AppFolders).
  static PlayerPrefs& Instance();
  // Drops the process's store, unsaved changes included, so that the next
  // Instance() reads the file again. References to the old one dangle.
  static void ResetInstance();

  void SetInt(std::string_view key, int32_t value);
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  void SetString(std::string_view key, std::string value);
  std::string GetString(std::string_view key, std::string defaultValue = "") const;

  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every value to the file. False (and an error line) on failure;
  // the file then still holds the previous save.
  bool Save();

  const std::filesystem::path& FilePath() const { return file_; }

  using Value = std::variant<int32_t, float, std::string>;
  // A copy of every value, for comparisons and diagnostics.
  std::map<std::string, Value, std::less<>> Snapshot() const;

 private:
  void Load();
  void MoveAside(const std::string& reason);
  template <typename T>
  T Get(std::string_view key, T defaultValue) const;
  void Set(std::string_view key, Value value);

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace kx::platform
