#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "json/json.h"
#include "json/json_text.h"
#include "json/number_text.h"

namespace LightJSON {
namespace {

// The escape letter for each byte the writer escapes, 0 for the rest. The
// control characters without a letter of their own go out as they are,
// except in text for readers (below), where they are written as \u00XX.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  table['\\'] = '\\';
  table['"'] = '"';
  table['/'] = '/';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}();

// True when one of the eight bytes may need an escape: a quote, a
// backslash, a slash or a control character (below 0x20).
bool MayNeedEscape(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
  return (below | hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\')) |
          hasZeroByte(word ^ (kOnes * '/'))) != 0;
}

// Writes into the string's own storage: grown by doubling ahead of each
// piece, cut to the written length at the end.
class Writer {
 public:
  // `limit`: stop once that many characters are written (the text may then
  // run a little over, and is cut by the caller).
  // `escapeControls`: every control character is escaped, as JSON requires
  // (for event lines and logs; the app's own reader drops "\u").
  explicit Writer(std::string& out, size_t limit = SIZE_MAX, bool escapeControls = false)
      : out_(out), limit_(limit), escapeControls_(escapeControls) {}

  // Iterative, so the depth of code-built values is not bounded by the stack.
  // True when the whole value was written.
  bool Write(const JSON& root) {
    if (Open(root)) {
      while (!stack_.empty() && used_ < limit_) Step();
    }
    out_.resize(used_);
    return stack_.empty() && used_ <= limit_ && !cut_;
  }

 private:
  struct Frame {
    const JSON* container;
    size_t next;
  };

  // Writes the next member or element of the innermost open container, or
  // closes it.
  void Step() {
    Frame& frame = stack_.back();
    const JSON* child;
    if (frame.container->IsObject()) {
      const auto& entries = frame.container->Children().entries();
      if (frame.next == entries.size()) {
        Put('}');
        stack_.pop_back();
        return;
      }
      if (frame.next > 0) Put(',');
      const JSONMap::Entry& entry = entries[frame.next++];
      WriteString(entry.first);
      Put(':');
      child = entry.second.get();
    } else {
      const JSONList& elements = frame.container->Elements();
      if (frame.next == elements.size()) {
        Put(']');
        stack_.pop_back();
        return;
      }
      if (frame.next > 0) Put(',');
      child = elements[frame.next++].get();
    }
    // `frame` may dangle from here on: Open can grow the stack.
    if (child)
      Open(*child);
    else
      Put("null");
  }

  // Writes a scalar or an empty container whole; for any other container
  // writes its opening bracket, pushes it and returns true.
  bool Open(const JSON& value) {
    switch (value.Type) {
      case ValueType::OBJECT:
        if (value.Children().empty()) {
          Put("{}");
          return false;
        }
        Put('{');
        break;
      case ValueType::ARRAY:
        if (value.Elements().empty()) {
          Put("[]");
          return false;
        }
        Put('[');
        break;
      case ValueType::NUMBER: WriteNumber(value.NumberValue()); return false;
      case ValueType::STRING: WriteString(value.StringValue()); return false;
      case ValueType::BOOL: Put(value.BoolValue() ? std::string_view("true") : std::string_view("false")); return false;
      case ValueType::NULL_: Put("null"); return false;
    }
    stack_.push_back({&value, 0});
    return true;
  }

  void WriteNumber(double value) {
    char* out = Reserve(kNumberTextCapacity);
    size_t length = FormatNumber(value, out);
    if (length == 0)
      Put("null");
    else
      used_ += length;
  }

  void WriteString(std::string_view text) {
    // A bounded write never escapes more of a long text than it can keep.
    if (limit_ != SIZE_MAX && text.size() > limit_ - std::min(used_, limit_)) {
      text = text.substr(0, limit_ - std::min(used_, limit_) + 1);
      cut_ = true;
    }
    char* out = Reserve(text.size() * 2 + 2);
    *out++ = '"';
    const char* c = text.data();
    const char* end = c + text.size();
    while (c < end) {
      if (end - c >= 8) {
        uint64_t word;
        std::memcpy(&word, c, sizeof word);
        if (!MayNeedEscape(word)) {
          std::memcpy(out, c, sizeof word);
          out += sizeof word;
          c += sizeof word;
          continue;
        }
      }
      char escape = kEscapes[static_cast<unsigned char>(*c)];
      if (!escape && escapeControls_ && static_cast<unsigned char>(*c) < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(*c);
        // Six characters for one: room for the rest at two each again.
        used_ = static_cast<size_t>(out - out_.data());
        out = Reserve(6 + static_cast<size_t>(end - c) * 2 + 1);
        std::memcpy(out, "\\u00", 4);
        out[4] = kHex[byte >> 4];
        out[5] = kHex[byte & 0xF];
        out += 6;
      } else if (escape) {
        out[0] = '\\';
        out[1] = escape;
        out += 2;
      } else {
        *out++ = *c;
      }
      ++c;
    }
    *out++ = '"';
    used_ = static_cast<size_t>(out - out_.data());
  }

  // Room for `count` more characters after the written ones.
  char* Reserve(size_t count) {
    if (out_.size() - used_ < count) out_.resize(std::max(out_.size() * 2, used_ + count + 256));
    return out_.data() + used_;
  }

  void Put(char c) {
    *Reserve(1) = c;
    ++used_;
  }

  void Put(std::string_view text) {
    std::memcpy(Reserve(text.size()), text.data(), text.size());
    used_ += text.size();
  }

  std::string& out_;
  const size_t limit_;
  const bool escapeControls_;
  bool cut_ = false;
  size_t used_ = 0;
  std::vector<Frame> stack_;
};

}  // namespace

std::string JSON::Stringify(const JSON& value) {
  std::string out;
  Writer(out).Write(value);
  return out;
}

std::string JSON::Stringify(const JSONPtr& value) {
  if (!value) return "null";
  return Stringify(*value);
}

std::string StringifyForText(const JSON& value) {
  std::string out;
  Writer(out, SIZE_MAX, /*escapeControls=*/true).Write(value);
  return out;
}

std::string JSON::StringifyPrefix(const JSON& value, size_t maxBytes, bool* complete) {
  std::string out;
  bool whole = Writer(out, maxBytes).Write(value) && out.size() <= maxBytes;
  if (!whole && out.size() > maxBytes) {
    size_t end = maxBytes;
    // Never half a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
  }
  if (complete) *complete = whole;
  return out;
}

}  // namespace LightJSON
