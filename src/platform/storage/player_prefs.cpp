/*
 * Keeps typed preferences in a map in memory and stores them as one JSON file. Construction loads
 * the file through Decode, and damaged or unreadable content is renamed aside, leaving the map
 * empty. Getters and setters touch only the map, so changes reach the disk only when Save encodes
 * the whole map and hands it to WriteFileAtomically. Each store's mutex guards its map, while a
 * separate mutex guards the pointer to the shared store.
 */
#include "platform/storage/player_prefs.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <optional>
#include <system_error>

#include "json/json.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"

namespace kx::platform {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;
using Values = std::map<std::string, PlayerPrefs::Value, std::less<>>;

// On disk every key maps to a one-member object naming the value's kind:
//   {"SessionNumber":{"int":3},"volume":{"float":0.5},"name":{"string":"Ann"}}
// JSON has no NaN or infinity, so those floats are written as texts.
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

// Widening a float to double is exact, so no precision is lost before the number reaches the JSON
// layer.
JSONPtr EncodeFloat(float value) {
  if (std::isnan(value)) return JSON::String("nan");
  if (std::isinf(value)) return JSON::String(value > 0 ? "inf" : "-inf");
  return JSON::Number(static_cast<double>(value));
}

std::optional<float> DecodeFloat(const JSON& value) {
  if (value.IsString()) {
    const std::string& text = value.StringValue();
    if (text == "nan") return NAN;
    if (text == "inf") return INFINITY;
    if (text == "-inf") return -INFINITY;
    return std::nullopt;
  }
  if (!value.IsNumber()) return std::nullopt;
  double number = value.NumberValue();
  // The range check comes before the cast, because converting a double beyond float's range is
  // undefined; 1e39 is rejected, for example.
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return std::nullopt;
  return static_cast<float>(number);
}

std::optional<int32_t> DecodeInt(const JSON& value) {
  if (!value.IsNumber()) return std::nullopt;
  double number = value.NumberValue();
  // Accepts whole numbers only: 3.0 decodes to 3, while 3.5 is refused rather than truncated.
  if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  // Both int32_t limits are exact in a double, so 2147483647 passes and 2147483648 does not.
  if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(number);
}

std::string Encode(const Values& values) {
  JSONPtr root = JSON::Object();
  for (const auto& [key, value] : values) {
    JSONPtr entry = JSON::Object();
    // The alternative held by the variant picks the kind tag, and that tag is what lets Decode
    // restore the same type.
    if (const auto* i = std::get_if<int32_t>(&value)) {
      entry->SetField(kInt, JSON::Number(*i));
    } else if (const auto* f = std::get_if<float>(&value)) {
      entry->SetField(kFloat, EncodeFloat(*f));
    } else {
      entry->SetField(kString, JSON::String(std::get<std::string>(value)));
    }
    root->SetField(key, entry);
  }
  return JSON::Stringify(root);
}

// Every deviation from what Encode writes makes the whole file unreadable:
// the file is only ever written by Encode, so a deviation means damage.
std::optional<Values> Decode(std::string_view text, std::string& reason) {
  JSONPtr root = JSON::TryParse(text);
  if (!root) {
    reason = "not valid JSON";
    return std::nullopt;
  }
  if (!root->IsObject()) {
    reason = "not a JSON object";
    return std::nullopt;
  }
  Values values;
  for (const auto& [key, entry] : root->Children()) {
    // Exactly one member is required, as two kinds for one key would leave its type ambiguous.
    if (!entry || !entry->IsObject() || entry->Children().size() != 1) {
      reason = "bad entry \"" + key + "\"";
      return std::nullopt;
    }
    const auto& [kind, stored] = entry->Children().entries().front();
    std::optional<PlayerPrefs::Value> value;
    if (stored && kind == kInt) {
      if (auto i = DecodeInt(*stored)) value = *i;
    } else if (stored && kind == kFloat) {
      if (auto f = DecodeFloat(*stored)) value = *f;
    } else if (stored && kind == kString && stored->IsString()) {
      value = stored->StringValue();
    }
    // Still empty for an unknown kind, a null member or a value that does not fit its kind, so all
    // of these are reported here together.
    if (!value) {
      reason = "bad value of \"" + key + "\"";
      return std::nullopt;
    }
    values.emplace(key, std::move(*value));
  }
  return values;
}

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // gmtime_r fills the caller's tm, unlike gmtime, whose result is shared between threads.
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

// The mutex covers creating and dropping the store, not its values; those have the store's own
// mutex.
struct SharedStore {
  std::mutex mutex;
  std::unique_ptr<PlayerPrefs> prefs;
};

SharedStore& Shared() {
  static SharedStore* store = new SharedStore();  // never destroyed: used until exit
  return *store;
}

}  // namespace

// Load runs without the lock, since no other thread can reach the object while it is being
// constructed.
PlayerPrefs::PlayerPrefs(std::filesystem::path file) : file_(std::move(file)) { Load(); }

// The folder is looked up only when the store is created, so changing the persistent path later
// has no effect on it until ResetInstance is called.
PlayerPrefs& PlayerPrefs::Instance() {
  SharedStore& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (!shared.prefs)
    shared.prefs = std::make_unique<PlayerPrefs>(AppFolders::PersistentDataPath() / kFileName);
  return *shared.prefs;
}

void PlayerPrefs::ResetInstance() {
  SharedStore& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.prefs.reset();
}

void PlayerPrefs::Load() {
  std::string text;
  std::string reason;
  switch (ReadWholeFile(file_, text, &reason)) {
    case ReadFileResult::Missing:
      // Leaves values_ empty, the normal state of a first run.
      return;
    case ReadFileResult::Failed:
      MoveAside("cannot be read (" + reason + ")");
      return;
    case ReadFileResult::Ok:
      break;
  }
  std::optional<Values> values = Decode(text, reason);
  if (!values) {
    MoveAside("cannot be parsed (" + reason + ")");
    return;
  }
  // Assigned only after the whole file has decoded, so a damaged file contributes no values at
  // all.
  values_ = std::move(*values);
}

void PlayerPrefs::MoveAside(const std::string& reason) {
  std::filesystem::path aside = file_;
  aside += ".corrupt-" + UtcStamp();
  std::error_code ec;
  // Looks for a free name, because rename would replace an earlier damaged copy. If the plain
  // stamped name is taken, "-2" is tried, then "-3". When exists fails it returns false, which
  // ends the loop and leaves the rename to report the problem.
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = file_;
    aside += ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    log::Error("[PlayerPrefs] Load - " + file_.string() + " " + reason + " and could not be moved aside (" +
               ec.message() + "); starting with empty preferences");
    return;
  }
  log::Error("[PlayerPrefs] Load - " + file_.string() + " " + reason + "; moved to " + aside.string() +
             ", starting with empty preferences");
}

// T has to be one of the variant's alternatives, because get_if matches the exact type: after
// SetInt, GetFloat on that key returns its default without converting. The value is copied out
// under the lock, so no reference into the map escapes.
template <typename T>
T PlayerPrefs::Get(std::string_view key, T defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const T* value = std::get_if<T>(&it->second);
  return value ? *value : defaultValue;
}

// Overwriting also replaces the kind, so SetString on a key that held an int makes GetInt return
// its default from then on.
void PlayerPrefs::Set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) { Set(key, value); }
int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) const { return Get(key, defaultValue); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) const { return Get(key, defaultValue); }
void PlayerPrefs::SetString(std::string_view key, std::string value) { Set(key, std::move(value)); }
std::string PlayerPrefs::GetString(std::string_view key, std::string defaultValue) const {
  return Get(key, std::move(defaultValue));
}

bool PlayerPrefs::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Erasing through the iterator found by string_view avoids building a std::string for the key.
  if (it != values_.end()) values_.erase(it);
}

void PlayerPrefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
}

bool PlayerPrefs::Save() {
  // Held through the write: two saves must not share the temporary file.
  std::lock_guard lock(mutex_);
  std::string error;
  // Mode 0600 keeps the file readable and writable by its owner only. Encoding happens under the
  // same lock, so the saved values are one consistent state.
  if (!WriteFileAtomically(file_, Encode(values_), 0600, &error)) {
    log::Error("[PlayerPrefs] Save - could not write " + file_.string() + ": " + error);
    return false;
  }
  return true;
}

std::map<std::string, PlayerPrefs::Value, std::less<>> PlayerPrefs::Snapshot() const {
  // Copied under the lock, so the result is a single moment's state and later changes do not alter
  // it.
  std::lock_guard lock(mutex_);
  return values_;
}

}  // namespace kx::platform
