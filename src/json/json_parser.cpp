// The forgiving recursive-descent reader. A part it cannot read becomes no
// value (nullptr); inside a container such a part is kept as an entry with
// no value and reading goes on from wherever the inner read stopped.

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/json.h"
#include "json/json_arena.h"
#include "platform/log/log.h"

namespace LightJSON {
namespace {

constexpr std::string_view kUnicodeEscapeWarning = "\\u escape is unsupported in LightJSON";

constexpr uint8_t kWhitespace = 1;
constexpr uint8_t kNumberCharacter = 2;

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> table{};
  for (char c : std::string_view("\t\n\r ")) table[static_cast<unsigned char>(c)] = kWhitespace;
  for (char c : std::string_view("-+.eE0123456789")) table[static_cast<unsigned char>(c)] = kNumberCharacter;
  return table;
}();

constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when a number that the converter found out of range is too large
// rather than too small: its first non-zero digit lands at or above the
// units place once the exponent is applied. `mantissa` is the validated run
// of digits with at most one point.
bool IsTooLarge(const char* mantissa, const char* end, long exponent) {
  const char* point = mantissa;
  while (point < end && IsDigit(*point)) ++point;
  for (const char* c = mantissa; c < point; ++c)
    if (*c != '0') return (point - c - 1) + exponent >= 0;
  if (point < end && *point == '.') {
    for (const char* c = point + 1; c < end && IsDigit(*c); ++c)
      if (*c != '0') return exponent - (c - point) >= 0;
  }
  return false;
}

// Converts a run of number characters the way the culture-independent
// decimal reader does: optional sign, digits with at most one decimal point,
// optional exponent. Gives false for a run of any other shape and throws for
// a value beyond the double range.
bool ReadNumber(const char* begin, const char* end, double& value) {
  const char* c = begin;
  bool negative = false;
  if (c < end && (*c == '+' || *c == '-')) {
    negative = *c == '-';
    ++c;
  }
  const char* digits = c;
  uint64_t mantissa = 0;
  size_t count = 0;
  while (c < end && IsDigit(*c)) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*c - '0');
    ++c;
    ++count;
  }
  size_t fraction = 0;
  if (c < end && *c == '.') {
    ++c;
    while (c < end && IsDigit(*c)) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*c - '0');
      ++c;
      ++fraction;
    }
  }
  if (count + fraction == 0) return false;
  long exponent = 0;
  if (c < end && (*c == 'e' || *c == 'E')) {
    ++c;
    bool negativeExponent = false;
    if (c < end && (*c == '+' || *c == '-')) {
      negativeExponent = *c == '-';
      ++c;
    }
    const char* exponentDigits = c;
    while (c < end && IsDigit(*c)) {
      if (exponent < 100000000) exponent = exponent * 10 + (*c - '0');
      ++c;
    }
    if (c == exponentDigits) return false;
    if (negativeExponent) exponent = -exponent;
  }
  if (c != end) return false;

  // A mantissa below 2^53 is exact as a double and so is a power of ten up
  // to 10^22: one multiplication or division of the two is correctly
  // rounded. Up to 19 digits the mantissa cannot have overflowed.
  const long scale = exponent - static_cast<long>(fraction);
  if (count + fraction <= 19 && mantissa <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
    double magnitude = static_cast<double>(mantissa);
    magnitude = scale < 0 ? magnitude / kPowersOf10[-scale] : magnitude * kPowersOf10[scale];
    value = negative ? -magnitude : magnitude;
    return true;
  }
  // from_chars takes no leading '+'.
  const char* from = *begin == '+' ? begin + 1 : begin;
  auto [stop, error] = std::from_chars(from, end, value);
  if (error == std::errc::result_out_of_range) {
    if (IsTooLarge(digits, end, exponent)) throw JSONParseError("number beyond the double range");
    value = negative ? -0.0 : 0.0;
    return true;
  }
  return error == std::errc() && stop == end;
}

// A document's values take about four to six times the bytes of its text
// (a value block is over a hundred bytes, its text often a handful), so a
// first chunk of this many times the text holds most documents whole.
constexpr size_t kArenaBytesPerTextByte = 4;

// Most objects have fewer members than this: they gather on a scratch stack
// and move into their map in one exact allocation. A larger one moves to its
// map once it passes this size and goes on there, where the map's index
// finds repeated keys.
constexpr size_t kGatheredMembers = 12;

class Parser {
 public:
  explicit Parser(std::string_view text)
      : at_(text.data()),
        end_(text.data() + text.size()),
        arena_(detail::Arena::Create(text.size() * kArenaBytesPerTextByte)) {}
  ~Parser() {
    arena_->Seal();
    // One very wide container does not keep its room for the thread's life.
    if (elementScratch_.capacity() > kKeptScratch) JSONList().swap(elementScratch_);
    if (memberScratch_.capacity() > kKeptScratch) std::vector<JSONMap::Entry>().swap(memberScratch_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  JSONPtr ParseValue() {
    if (!SkipWhitespace()) return nullptr;
    switch (*at_) {
      case '"': {
        std::string_view text;
        if (!ParseStringValue(text)) return nullptr;
        return Make(JSON::BorrowedText{text});
      }
      case '[': return ParseArray();
      case '{': return ParseObject();
      // The character after a keyword is not examined.
      case 't':
        if (Remaining() >= 4 && std::memcmp(at_, "true", 4) == 0) {
          at_ += 4;
          return Make(true);
        }
        break;
      case 'f':
        if (Remaining() >= 5 && std::memcmp(at_, "false", 5) == 0) {
          at_ += 5;
          return Make(false);
        }
        break;
      case 'n':
        if (Remaining() >= 4 && std::memcmp(at_, "null", 4) == 0) {
          at_ += 4;
          return Make(ValueType::NULL_);
        }
        break;
      default: break;
    }
    return ParseNumber();
  }

 private:
  template <class Argument>
  JSONPtr Make(Argument&& argument) {
    return std::allocate_shared<JSON>(detail::ArenaAllocator<JSON>(arena_), std::forward<Argument>(argument));
  }

  // Keeps the nesting count right on every way out of a container.
  class Nesting {
   public:
    explicit Nesting(int& depth) : depth_(++depth) {}
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int& depth_;
  };

  // The part of a scratch stack that one container is gathering; whatever
  // the way out, the stack is cut back to where the container started.
  template <class Item>
  class ScratchFrame {
   public:
    using Iterator = typename std::vector<Item>::iterator;
    explicit ScratchFrame(std::vector<Item>& scratch) : scratch_(scratch), base_(scratch.size()) {}
    ~ScratchFrame() { Clear(); }
    ScratchFrame(const ScratchFrame&) = delete;
    ScratchFrame& operator=(const ScratchFrame&) = delete;

    Iterator begin() { return scratch_.begin() + static_cast<ptrdiff_t>(base_); }
    Iterator end() { return scratch_.end(); }
    size_t size() const { return scratch_.size() - base_; }
    void push_back(Item item) { scratch_.push_back(std::move(item)); }
    void Clear() { scratch_.erase(begin(), end()); }

   private:
    std::vector<Item>& scratch_;
    size_t base_;
  };

  size_t Remaining() const { return static_cast<size_t>(end_ - at_); }


  // Gives false at the end of the text.
  bool SkipWhitespace() {
    while (at_ < end_ && (kClasses[static_cast<unsigned char>(*at_)] & kWhitespace)) ++at_;
    return at_ < end_;
  }

  JSONPtr ParseNumber() {
    const char* begin = at_;
    while (at_ < end_ && (kClasses[static_cast<unsigned char>(*at_)] & kNumberCharacter)) ++at_;
    double value;
    if (!ReadNumber(begin, at_, value)) return nullptr;
    return Make(value);
  }

  // The first quote or backslash at or after `from`, or end_. Sixteen bytes
  // a step where the processor has vector compares, else eight.
  const char* FindQuoteOrBackslash(const char* from) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end_ - from >= 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
      if (found) return from + std::countr_zero(static_cast<unsigned>(found));
      from += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      constexpr uint64_t kOnes = 0x0101010101010101ull;
      constexpr uint64_t kHighs = 0x8080808080808080ull;
      while (end_ - from >= 8) {
        uint64_t word;
        std::memcpy(&word, from, sizeof word);
        uint64_t quotes = word ^ (kOnes * '"');
        uint64_t backslashes = word ^ (kOnes * '\\');
        // The lowest flagged byte is exact (false flags only sit above a true one).
        uint64_t found = ((quotes - kOnes) & ~quotes & kHighs) | ((backslashes - kOnes) & ~backslashes & kHighs);
        if (found) return from + std::countr_zero(found) / 8;
        from += 8;
      }
    }
    while (from < end_ && *from != '"' && *from != '\\') ++from;
    return from;
  }

  // Finds the end of the string that starts at the position (its opening
  // quote) and steps past it: `text` is its raw content, `escaped` tells
  // whether it holds escapes. Checks every escape on the way, so the decode
  // below cannot fail. On failure the position stays where reading stopped.
  bool ScanString(std::string_view& text, bool& escaped) {
    if (at_ == end_ || *at_ != '"') return false;
    const char* begin = ++at_;
    escaped = false;
    for (;;) {
      const char* stop = FindQuoteOrBackslash(at_);
      if (stop == end_) {
        at_ = end_;
        return false;
      }
      if (*stop == '"') {
        text = std::string_view(begin, static_cast<size_t>(stop - begin));
        at_ = stop + 1;
        return true;
      }
      escaped = true;
      at_ = stop + 1;
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': break;
        case 'u': kx::log::Warning(kUnicodeEscapeWarning); break;
        default: return false;
      }
    }
  }

  // Writes the raw content of a scanned string without its escapes to `out`,
  // which has room for all of it; gives the end of what was written.
  static char* Unescape(std::string_view raw, char* out) {
    const char* at = raw.data();
    const char* end = at + raw.size();
#if defined(__SSE2__)
    // Sixteen bytes are copied before looking at them: the output never
    // runs ahead of the input, so that store stays inside `out`'s room.
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - at >= 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      int found = _mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash));
      if (!found) {
        at += 16;
        out += 16;
        continue;
      }
      int plain = std::countr_zero(static_cast<unsigned>(found));
      at += plain;
      out += plain;
      out = Unescaped(at[1], out);  // a scanned string has no lone backslash
      at += 2;
    }
#endif
    while (at < end) {
      char c = *at++;
      if (c != '\\')
        *out++ = c;
      else
        out = Unescaped(*at++, out);
    }
    return out;
  }

  // Writes what the escape letter stands for.
  static char* Unescaped(char letter, char* out) {
    switch (letter) {
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      // The four hex digits that follow are read as ordinary characters.
      case 'u': break;
      default: *out++ = letter; break;  // quote, slash or backslash
    }
    return out;
  }

  // A string value's text, copied once into the arena.
  bool ParseStringValue(std::string_view& out) {
    std::string_view raw;
    bool escaped;
    if (!ScanString(raw, escaped)) return false;
    if (raw.empty()) {
      out = {};
      return true;
    }
    char* copy = arena_->AllocateText(raw.size());
    if (!escaped) {
      std::memcpy(copy, raw.data(), raw.size());
      out = std::string_view(copy, raw.size());
    } else {
      out = std::string_view(copy, static_cast<size_t>(Unescape(raw, copy) - copy));
    }
    return true;
  }

  bool ParseKey(std::string& out) {
    std::string_view raw;
    bool escaped;
    if (!ScanString(raw, escaped)) return false;
    if (!escaped) {
      out.assign(raw);
    } else {
      out.resize(raw.size());
      out.resize(static_cast<size_t>(Unescape(raw, out.data()) - out.data()));
    }
    return true;
  }

  JSONPtr ParseArray() {
    // Too deep: fail without reading, so every enclosing container fails too.
    if (depth_ >= JSON::kMaxDepth) return nullptr;
    Nesting nesting(depth_);
    ++at_;
    if (!SkipWhitespace()) return nullptr;
    // Elements gather on the scratch stack and move into the array in one
    // allocation once it is complete.
    ScratchFrame<JSONPtr> gathered(elementScratch_);
    while (*at_ != ']') {
      gathered.push_back(ParseValue());
      if (!SkipWhitespace()) return nullptr;
      if (*at_ == ',') {
        ++at_;
        if (at_ == end_) throw JSONParseError("text ends after a comma in an array");
      } else if (*at_ != ']') {
        return nullptr;
      }
    }
    ++at_;
    return Make(JSONList(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end())));
  }

  JSONPtr ParseObject() {
    if (depth_ >= JSON::kMaxDepth) return nullptr;
    Nesting nesting(depth_);
    ++at_;
    if (!SkipWhitespace()) return nullptr;
    JSONPtr object = Make(ValueType::OBJECT);
    JSONMap& members = object->Children();
    ScratchFrame<JSONMap::Entry> gathered(memberScratch_);
    bool inMap = false;
    while (*at_ != '}') {
      if (inMap) {
        std::string key;
        if (!ParseKey(key)) return nullptr;
        if (!SkipWhitespace() || *at_ != ':') return nullptr;
        ++at_;
        if (!members.insert(std::move(key), ParseValue())) throw DuplicateKey();
      } else {
        // The key is read straight into its place on the stack, before the
        // value, so the value's own members gather above it.
        gathered.push_back(JSONMap::Entry());
        const auto last = gathered.end() - 1;
        if (!ParseKey(last->first)) return nullptr;
        if (!SkipWhitespace() || *at_ != ':') return nullptr;
        ++at_;
        for (auto earlier = gathered.begin(); earlier != last; ++earlier)
          if (SameKey(earlier->first, last->first)) throw DuplicateKey();
        JSONPtr value = ParseValue();
        (gathered.end() - 1)->second = std::move(value);
        if (gathered.size() > kGatheredMembers) {
          members.assign_new(gathered.begin(), gathered.end());
          gathered.Clear();
          inMap = true;
        }
      }
      if (!SkipWhitespace()) return nullptr;
      if (*at_ == ',')
        ++at_;
      else if (*at_ != '}')
        return nullptr;
      if (!SkipWhitespace()) return nullptr;
    }
    ++at_;
    // Repeated keys were refused on the way.
    if (!inMap) members.assign_new(gathered.begin(), gathered.end());
    return object;
  }

  // Most keys of one object differ in length or first letter, which settles
  // the comparison without a call.
  static bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
  }

  static JSONParseError DuplicateKey() { return JSONParseError("key present twice in an object"); }

  const char* at_;
  const char* end_;
  int depth_ = 0;
  detail::Arena* arena_;
  // Kept from parse to parse on each thread, so that a small message
  // allocates nothing for them; every container leaves them as it found
  // them, even when a parse throws.
  static constexpr size_t kKeptScratch = 4096;
  static inline thread_local JSONList tElementScratch;
  static inline thread_local std::vector<JSONMap::Entry> tMemberScratch;
  JSONList& elementScratch_ = tElementScratch;
  std::vector<JSONMap::Entry>& memberScratch_ = tMemberScratch;
};

}  // namespace

JSONPtr JSON::Parse(std::string_view text) { return Parser(text).ParseValue(); }

JSONPtr JSON::TryParse(std::string_view text) noexcept {
  try {
    return Parse(text);
  } catch (...) {  // the three parse errors, or memory exhausted by a huge text
    return nullptr;
  }
}

}  // namespace LightJSON
