/*
 * Implements a JSON value whose map, list and string share storage: Type and ownsText_ say which
 * one is alive. Constructors build that member in place and the destructor ends it by the same
 * tags, so the tags must not change in between. The As... reads fall back to a default on a wrong
 * type, while access by key or position throws on a wrong container. Destruction bounds its own
 * recursion through per-thread state.
 */
#include "json/json.h"

#include <atomic>
#include <cmath>

#include "json/json_arena.h"
#include "json/number_text.h"

namespace LightJSON {
namespace {

// Shared by all threads and read only when AsString formats a number. Relaxed order is enough
// because no other data depends on it.
std::atomic<char> gDecimalSeparator{'.'};

// Teardown recurses through nested containers up to this depth; deeper
// ones are handed to a list that the outermost destructor drains, so a
// chain of any depth is released without exhausting the stack.
constexpr int kRecursiveTeardownDepth = 128;
// Zero means no container teardown is running on this thread. The list pointer below is set
// exactly while the outermost destructor runs, so a nested destructor that reaches the depth limit
// can rely on it.
thread_local int tTeardownDepth = 0;
thread_local std::vector<JSONPtr>* tDeferredTeardown = nullptr;

}  // namespace

JSON::JSON(ValueType type) : Type(type) {
  if (type == ValueType::OBJECT) {
    new (&children) JSONMap();
  } else if (type == ValueType::ARRAY) {
    new (&elements) JSONList();
  } else if (type == ValueType::STRING) {
    new (&ownedText) std::string();
    ownsText_ = true;
  }
}

JSON::JSON(JSONMap childrenValues) : Type(ValueType::OBJECT) { new (&children) JSONMap(std::move(childrenValues)); }

JSON::JSON(JSONList childrenElements) : Type(ValueType::ARRAY) {
  new (&elements) JSONList(std::move(childrenElements));
}

JSON::JSON(double value) : Type(ValueType::NUMBER), numberValue(value) {}

JSON::JSON(std::string value) : Type(ValueType::STRING), ownsText_(true) {
  new (&ownedText) std::string(std::move(value));
  // The view must be taken from the member after the move, not from the parameter, whose storage
  // ends with the constructor.
  text_ = ownedText;
}

// Only the view is kept, so the characters must outlive this value.
JSON::JSON(BorrowedText text) : Type(ValueType::STRING), text_(text.text) {}

JSON::JSON(bool value) : Type(ValueType::BOOL), boolValue(value) {}

// The source keeps its Type and a live, moved-from member, which its own destructor still has to
// end. Borrowed text needs no more than the copied view.
JSON::JSON(JSON&& other) noexcept
    : Type(other.Type),
      boolValue(other.boolValue),
      ownsText_(other.ownsText_),
      numberValue(other.numberValue),
      text_(other.text_) {
  if (Type == ValueType::OBJECT) {
    new (&children) JSONMap(std::move(other.children));
  } else if (Type == ValueType::ARRAY) {
    new (&elements) JSONList(std::move(other.elements));
  } else if (ownsText_) {
    // A short text sits inside the string object, so both views follow
    // their strings.
    new (&ownedText) std::string(std::move(other.ownedText));
    text_ = ownedText;
    other.text_ = other.ownedText;
  }
}

// Empties the container but leaves the object itself constructed; the destructor ends it
// afterwards.
void JSON::ClearContainer() {
  if (Type == ValueType::OBJECT) {
    children.entries_.clear();
  } else if (Type == ValueType::ARRAY) {
    elements.clear();
  }
}

JSON::~JSON() {
  if (HoldsNonEmptyContainer()) {
    // In a chain of 300 containers, each holding the next, the 129th destructor sees depth 128 and
    // hands the 130th to the list instead of recursing. The outermost one releases it from the
    // loop, where the 257th defers the 258th, and a last pass frees the rest.
    if (tTeardownDepth >= kRecursiveTeardownDepth) {
      DeferNestedContainers(*tDeferredTeardown);
    } else if (tTeardownDepth > 0) {
      ++tTeardownDepth;
      ClearContainer();
      --tTeardownDepth;
    } else {
      detail::ReleaseBatch releases;
      std::vector<JSONPtr> deferred;
      tDeferredTeardown = &deferred;
      // The depth stays at 1 through the loop as well, so each deferred value takes the nested
      // branch and does not start a teardown of its own.
      tTeardownDepth = 1;
      ClearContainer();
      while (!deferred.empty()) {
        // Moved out and popped before the release, because releasing it can push into `deferred`
        // and move the vector's storage.
        JSONPtr last = std::move(deferred.back());
        deferred.pop_back();
        last.reset();  // when this was the last owner, its deep parts land in `deferred`
      }
      tTeardownDepth = 0;
      // The list is a local of this call, so the pointer must not survive it.
      tDeferredTeardown = nullptr;
    }
  }
  // Needed in every case, even after clearing or deferring: members built by placement new are not
  // destroyed on their own.
  if (Type == ValueType::OBJECT)
    children.~JSONMap();
  else if (Type == ValueType::ARRAY)
    elements.~JSONList();
  else if (ownsText_)
    ownedText.~basic_string();
}

// Moves out the members and elements that are non-empty containers; what
// stays behind is released by the member destructors without recursion.
void JSON::DeferNestedContainers(std::vector<JSONPtr>& pending) {
  auto defer = [&pending](JSONPtr& value) {
    // The move leaves a null pointer behind. A value that still has other owners may be listed
    // too; the list then just drops one reference.
    if (value && value->HoldsNonEmptyContainer()) pending.push_back(std::move(value));
  };
  if (Type == ValueType::OBJECT) {
    for (JSONMap::Entry& entry : children.entries_) defer(entry.second);
  } else if (Type == ValueType::ARRAY) {
    for (JSONPtr& element : elements) defer(element);
  }
}

JSONPtr JSON::Object() { return std::make_shared<JSON>(ValueType::OBJECT); }
JSONPtr JSON::Object(JSONMap childrenValues) { return std::make_shared<JSON>(std::move(childrenValues)); }
JSONPtr JSON::Array() { return std::make_shared<JSON>(ValueType::ARRAY); }
JSONPtr JSON::Array(JSONList childrenElements) { return std::make_shared<JSON>(std::move(childrenElements)); }
JSONPtr JSON::Number(double value) { return std::make_shared<JSON>(value); }
JSONPtr JSON::String(std::string value) { return std::make_shared<JSON>(std::move(value)); }
JSONPtr JSON::Bool(bool value) { return std::make_shared<JSON>(value); }
JSONPtr JSON::Null() { return std::make_shared<JSON>(ValueType::NULL_); }

// The field functions below go through this check, so they throw std::logic_error on anything but
// an object, even those that take a fallback.
JSONMap& JSON::Children() {
  if (Type != ValueType::OBJECT) throw std::logic_error("JSON value is not an object");
  return children;
}

const JSONMap& JSON::Children() const {
  if (Type != ValueType::OBJECT) throw std::logic_error("JSON value is not an object");
  return children;
}

JSONList& JSON::Elements() {
  if (Type != ValueType::ARRAY) throw std::logic_error("JSON value is not an array");
  return elements;
}

const JSONList& JSON::Elements() const {
  if (Type != ValueType::ARRAY) throw std::logic_error("JSON value is not an array");
  return elements;
}

double JSON::AsNumber() const {
  switch (Type) {
    case ValueType::NUMBER: return numberValue;
    case ValueType::BOOL: return boolValue ? 1 : 0;
    default: return 0;  // text is never read as a number
  }
}

std::string JSON::AsString() const {
  switch (Type) {
    case ValueType::STRING: return std::string(text_);
    case ValueType::BOOL: return boolValue ? "true" : "false";
    case ValueType::NUMBER: {
      char text[kNumberTextCapacity];
      size_t length = FormatNumber(numberValue, text);
      // Length 0 is handled as a non-finite number. NaN is tested first because it compares false
      // with everything and would otherwise read as -Infinity.
      if (length == 0) return std::isnan(numberValue) ? "NaN" : numberValue > 0 ? "Infinity" : "-Infinity";
      std::string result(text, length);
      char separator = gDecimalSeparator.load(std::memory_order_relaxed);
      // With ',' set, 1.5 reads as "1,5". The non-finite names have already been returned
      // unchanged.
      if (separator != '.') {
        for (char& c : result)
          if (c == '.') c = separator;
      }
      return result;
    }
    // Null, objects and arrays read as empty text.
    default: return {};
  }
}

bool JSON::AsBool() const {
  switch (Type) {
    case ValueType::BOOL: return boolValue;
    case ValueType::NUMBER: return numberValue != 0;
    default: return false;  // text is never read as a bool
  }
}

JSONList JSON::AsArray() const {
  // Copies the list but not its values: changing an element through the copy also changes it here.
  if (Type == ValueType::ARRAY) return elements;
  return {};
}

bool JSON::HasField(std::string_view key) const { return Children().contains(key); }

JSONPtr JSON::GetField(std::string_view key) const {
  const JSONPtr* member = Children().find(key);
  // Null means either a missing key or a member stored as a null pointer; HasField looks up the
  // key alone.
  return member ? *member : nullptr;
}

void JSON::SetField(std::string key, JSONPtr value) { Children().set(std::move(key), std::move(value)); }
void JSON::SetField(std::string key, double value) { SetField(std::move(key), Number(value)); }
void JSON::SetField(std::string key, int value) { SetField(std::move(key), Number(value)); }
void JSON::SetField(std::string key, int64_t value) {
  // A double is exact for whole numbers only up to 2^53: 9007199254740993 is stored as
  // 9007199254740992.
  SetField(std::move(key), Number(static_cast<double>(value)));
}
void JSON::SetField(std::string key, bool value) { SetField(std::move(key), Bool(value)); }
void JSON::SetField(std::string key, const char* value) {
  // A null C string stores a null pointer, not a value of type NULL_.
  SetField(std::move(key), value ? String(value) : nullptr);
}
void JSON::SetField(std::string key, std::string value) { SetField(std::move(key), String(std::move(value))); }
void JSON::SetField(std::string key, std::nullptr_t) { SetField(std::move(key), JSONPtr()); }

// The fallback covers only a missing key or a null pointer. A member of another type is converted
// instead, so the text "12" gives 0, whatever the fallback. The text and bool versions below work
// the same way.
double JSON::GetFieldAsNumber(std::string_view key, double fallback) const {
  const JSONPtr* member = Children().find(key);
  return member && *member ? (*member)->AsNumber() : fallback;
}

std::string JSON::GetFieldAsString(std::string_view key, std::string fallback) const {
  const JSONPtr* member = Children().find(key);
  return member && *member ? (*member)->AsString() : fallback;
}

bool JSON::GetFieldAsBool(std::string_view key, bool fallback) const {
  const JSONPtr* member = Children().find(key);
  return member && *member ? (*member)->AsBool() : fallback;
}

JSONList JSON::GetFieldAsArray(std::string_view key) const {
  const JSONPtr* member = Children().find(key);
  return member && *member ? (*member)->AsArray() : JSONList();
}

JSONPtr JSON::GetFieldAsObject(std::string_view key) const {
  const JSONPtr* member = Children().find(key);
  // A present member is returned whatever its type. For a missing one the caller gets a fresh
  // object that is not attached here, so fields set on it do not reach this value.
  return member && *member ? *member : Object();
}

// Reading through a const value throws for a missing key, while the non-const form below adds the
// key.
const JSONPtr& JSON::operator[](std::string_view key) const {
  const JSONPtr* member = Children().find(key);
  if (!member) throw std::out_of_range("JSON key not found: " + std::string(key));
  return *member;
}

JSONPtr& JSON::operator[](const std::string& key) {
  JSONMap& map = Children();
  if (JSONPtr* member = map.find(key)) return *member;
  // The new member starts as a null pointer for the caller to assign. The lookup has just failed,
  // so the key cannot be a duplicate.
  map.append_new(key, nullptr);
  return map.entries_.back().second;
}

const JSONPtr& JSON::operator[](size_t position) const {
  const JSONList& list = Elements();
  if (position >= list.size()) throw std::out_of_range("JSON position out of range");
  return list[position];
}

JSONPtr& JSON::operator[](size_t position) {
  JSONList& list = Elements();
  if (position >= list.size()) throw std::out_of_range("JSON position out of range");
  return list[position];
}

JSONPtr JSON::Clone(const JSONPtr& value) {
  if (!value) return nullptr;
  // The round trip through text makes a deep copy that shares no nodes with the source; a node
  // reachable by two paths comes back as two.
  return Parse(Stringify(value));
}

void JSON::SetDecimalSeparator(char separator) { gDecimalSeparator.store(separator, std::memory_order_relaxed); }

}  // namespace LightJSON
