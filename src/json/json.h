// The JSON document every wire message, service answer and string table goes
// through: a tree of shared values, a forgiving parser and a compact writer.
//
// Values are shared by reference (JSONPtr); a null JSONPtr is "no value",
// which is not the same as a value of kind NULL_. Objects keep their members
// in first-insertion order. Text is UTF-8; the structure characters are
// ASCII, so byte positions behave like character positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LightJSON {

enum class ValueType : int32_t { OBJECT = 0, ARRAY = 1, NUMBER = 2, STRING = 3, BOOL = 4, NULL_ = 5 };

class JSON;
using JSONPtr = std::shared_ptr<JSON>;
using JSONList = std::vector<JSONPtr>;

// A STRING's text: a view of memory the value keeps alive (a parsed
// document's arena), valid while the value lives. It converts to std::string
// and joins std::string with +, for the callers that keep or build a copy.
class TextView : public std::string_view {
 public:
  constexpr TextView() noexcept = default;
  constexpr TextView(std::string_view text) noexcept : std::string_view(text) {}
  operator std::string() const { return std::string(data(), size()); }
};

inline std::string operator+(std::string left, TextView right) { return std::move(left.append(right)); }
inline std::string operator+(const char* left, TextView right) { return std::string(left).append(right); }
inline std::string operator+(TextView left, std::string_view right) {
  return std::string(left).append(right);
}
inline std::string operator+(TextView left, const char* right) { return std::string(left).append(right); }

// The three parse failures that are errors rather than "no value": a key
// present twice in one object, a number beyond the double range, and text
// that ends right after a comma inside an array.
class JSONParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Insertion-ordered map of member name to value. Replacing the value of an
// existing key keeps its position.
class JSONMap {
 public:
  using Entry = std::pair<std::string, JSONPtr>;

  JSONMap() = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool contains(std::string_view key) const { return IndexOf(key) >= 0; }
  // The entry's value (possibly no value), or nullptr when the key is absent.
  const JSONPtr* find(std::string_view key) const;
  JSONPtr* find(std::string_view key);
  // Inserts or replaces; returns true when the key was new.
  bool set(std::string key, JSONPtr value);
  // Inserts only when the key is absent; returns false (and changes nothing)
  // when it is present.
  bool insert(std::string key, JSONPtr value);
  // Appends without looking for the key; the caller knows it is new.
  void append_new(std::string key, JSONPtr value);
  bool erase(std::string_view key);
  void clear();
  void reserve(size_t count) { entries_.reserve(count); }
  // Replaces the contents with the entries moved out of [first, last), in
  // that order, without looking for repeated keys: the caller knows there
  // are none.
  void assign_new(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last);

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  // Up to this many members a linear scan beats hashing.
  static constexpr size_t kIndexThreshold = 12;

  long IndexOf(std::string_view key) const;
  long IndexOf(std::string_view key, size_t hash) const;
  void Append(std::string key, JSONPtr value, size_t hash);
  void IndexPosition(size_t position, size_t hash);
  void RebuildIndex();

  std::vector<Entry> entries_;
  // Open-addressing table over entries_, present once the map holds more
  // than kIndexThreshold members and kept up to date by every change (so
  // const lookups never write). A slot holds the key's hash in the upper 32
  // bits and position + 1 in the lower ones; 0 is an empty slot. Positions
  // rather than views of the keys, so moving or copying the map is safe.
  std::vector<uint64_t> index_;

  friend class JSON;  // tears entries down in place
};

class JSON {
 public:
  // Empty OBJECT or ARRAY for those kinds; the default value otherwise.
  explicit JSON(ValueType type);
  explicit JSON(JSONMap children);
  explicit JSON(JSONList elements);
  explicit JSON(double value);
  explicit JSON(std::string value);
  // A text whose memory outlives the value without being owned by it: the
  // parser keeps a document's texts in the document's arena, which every
  // value of the document keeps alive.
  struct BorrowedText {
    std::string_view text;
  };
  explicit JSON(BorrowedText text);
  explicit JSON(bool value);
  // Releases nested containers without deep recursion, so a chain of any
  // depth can be released.
  ~JSON();
  JSON(JSON&& other) noexcept;
  JSON(const JSON&) = delete;
  JSON& operator=(const JSON&) = delete;

  // Shared-value factories, the usual way to build documents.
  static JSONPtr Object();
  static JSONPtr Object(JSONMap children);
  static JSONPtr Array();
  static JSONPtr Array(JSONList elements);
  static JSONPtr Number(double value);
  static JSONPtr String(std::string value);
  static JSONPtr Bool(bool value);
  static JSONPtr Null();

  const ValueType Type;

  bool IsObject() const { return Type == ValueType::OBJECT; }
  bool IsArray() const { return Type == ValueType::ARRAY; }
  bool IsNumber() const { return Type == ValueType::NUMBER; }
  bool IsString() const { return Type == ValueType::STRING; }
  bool IsBool() const { return Type == ValueType::BOOL; }
  bool IsNull() const { return Type == ValueType::NULL_; }

  // Raw access without a kind check. Children() and Elements() are only
  // valid on OBJECT and ARRAY values (std::logic_error otherwise).
  JSONMap& Children();
  const JSONMap& Children() const;
  JSONList& Elements();
  const JSONList& Elements() const;
  double& NumberValue() { return numberValue; }
  double NumberValue() const { return numberValue; }
  // The text of a STRING value, empty for the other kinds.
  TextView StringValue() const { return text_; }
  bool& BoolValue() { return boolValue; }
  bool BoolValue() const { return boolValue; }

  // A STRING is never read as a number or a bool: "12" gives 0, "true" false.
  double AsNumber() const;
  // A number is written in the phone's current locale (see
  // SetDecimalSeparator), in the writer's format otherwise; NaN and the
  // infinities as "NaN", "Infinity" and "-Infinity".
  std::string AsString() const;
  bool AsBool() const;
  JSONList AsArray() const;

  // Member access, OBJECT values only (std::logic_error otherwise).
  bool HasField(std::string_view key) const;
  JSONPtr GetField(std::string_view key) const;
  void SetField(std::string key, JSONPtr value);
  void SetField(std::string key, double value);
  void SetField(std::string key, int value);
  void SetField(std::string key, int64_t value);
  void SetField(std::string key, bool value);
  void SetField(std::string key, const char* value);
  void SetField(std::string key, std::string value);
  // Stores an entry with no value (without this, nullptr would pick the
  // const char* overload).
  void SetField(std::string key, std::nullptr_t);
  double GetFieldAsNumber(std::string_view key, double fallback = 0) const;
  std::string GetFieldAsString(std::string_view key, std::string fallback = "") const;
  bool GetFieldAsBool(std::string_view key, bool fallback = false) const;
  JSONList GetFieldAsArray(std::string_view key) const;
  // The member whatever its kind; a new empty OBJECT, not stored, when absent.
  JSONPtr GetFieldAsObject(std::string_view key) const;

  // Indexers: a missing key or a position out of range throws std::out_of_range.
  const JSONPtr& operator[](std::string_view key) const;
  JSONPtr& operator[](const std::string& key);  // inserts an entry with no value when missing
  const JSONPtr& operator[](size_t position) const;
  JSONPtr& operator[](size_t position);

  // Parses the first complete value; text after it is ignored. Gives no
  // value (nullptr) for unreadable text and throws JSONParseError for the
  // three error cases. A container nested deeper than kMaxDepth gives no
  // value and cannot be passed over, so the whole text gives no value.
  static JSONPtr Parse(std::string_view text);
  // Parse, with the three errors also turned into no value.
  static JSONPtr TryParse(std::string_view text) noexcept;
  // Compact text. An entry with no value (and a null JSONPtr) is written as
  // null, and so is a NaN or infinite number, which has no JSON form. A value
  // must not contain itself.
  static std::string Stringify(const JSONPtr& value);
  static std::string Stringify(const JSON& value);
  // The first `maxBytes` of Stringify's text (cut on a character boundary),
  // without writing the rest; `complete` tells whether it is all of it.
  static std::string StringifyPrefix(const JSON& value, size_t maxBytes, bool* complete = nullptr);
  // Deep copy through text (so numbers keep 15 significant digits and
  // entries with no value come back as NULL values); no value stays no value.
  static JSONPtr Clone(const JSONPtr& value);

  static constexpr int kMaxDepth = 512;

  // The phone's decimal separator, used by AsString() of numbers. "." by
  // default; the localization layer sets it from the current culture.
  static void SetDecimalSeparator(char separator);

 private:
  bool HoldsNonEmptyContainer() const {
    return Type == ValueType::OBJECT ? !children.empty() : Type == ValueType::ARRAY && !elements.empty();
  }
  // Releases the members or elements (the destructor's first step).
  void ClearContainer();
  void DeferNestedContainers(std::vector<JSONPtr>& pending);

  // Ordered to pack next to Type.
  bool boolValue = false;
  // A STRING's text is held in ownedText (else borrowed from the arena).
  bool ownsText_ = false;
  double numberValue = 0;
  // The container or the owned text lives inside the value (no allocation
  // of its own); which member is alive follows Type, which never changes.
  union {
    JSONMap children;
    JSONList elements;
    std::string ownedText;
  };
  // Views ownedText or the borrowed text; empty for the other kinds.
  std::string_view text_;
};

}  // namespace LightJSON
