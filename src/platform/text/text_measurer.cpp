/*
 * Measures text in 26.6 fixed point, 64 units to a pixel, and picks the font file for each
 * character. A style becomes a key from 0 to 3, the key selects a fallback chain, the chain yields
 * a glyph per character, and a walk over the text sums advances and kerning. Fonts are opened on
 * first need and stay open, along with the glyph and kerning caches, until the settings change or
 * the measurer is destroyed. The public methods take the mutex and hand over to Impl, whose own
 * methods do no locking and must run with it held.
 */
#include "platform/text/text_measurer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace kx::text {
namespace {

// Twenty bits, the room KerningHash leaves below the slot number when it packs the two into one
// word.
constexpr int32_t kMaxSize26 = (1 << 20) - 1;  // 16383.98 px, far above any interface text

// Bit 0 is bold, bit 1 italic: 0 to 3, used as the index into `chains` and as the top two bits of
// the glyph cache key.
int StyleKey(const TextStyle& style) { return (style.bold ? 1 : 0) | (style.italic ? 2 : 0); }

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

bool IsZeroWidth(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x300 && cp <= 0x36F) || cp == 0x200B ||
         cp == 0x200C || cp == 0x200D || cp == 0xFEFF;
}

// Rough advance in 26.6 units when no font could be loaded: full width for
// East Asian characters, about half an em for the rest.
int32_t EstimateAdvance(char32_t cp, int32_t size26, bool bold) {
  if (IsZeroWidth(cp)) return 0;
  // At 24 px (1536 units) a Latin letter gets 845 units, about 13.2 px, or 929 when bold; a Hangul
  // syllable gets the full 1536.
  double factor = IsWide(cp) ? 1.0 : cp == U' ' ? 0.3 : 0.55;
  if (bold) factor *= 1.1;
  return static_cast<int32_t>(std::lround(size26 * factor));
}

// The variants of a family to try for a style, best first, with what the
// renderer must add to the file it ends up with.
struct Candidate {
  const std::string* file;
  bool syntheticBold;
  bool syntheticItalic;
};

std::vector<Candidate> CandidatesFor(const FontFamily& family, int styleKey) {
  const bool bold = styleKey & 1;
  const bool italic = styleKey & 2;
  std::vector<Candidate> out;
  if (bold && italic) {
    out.push_back({&family.boldItalic, false, false});
    // A real bold file is preferred to a real italic one, so the slant is the first thing to be
    // imitated.
    out.push_back({&family.bold, false, true});
    out.push_back({&family.italic, true, false});
  } else if (bold) {
    out.push_back({&family.bold, false, false});
  } else if (italic) {
    out.push_back({&family.italic, false, false});
  }
  out.push_back({&family.regular, bold, italic});
  return out;
}

}  // namespace

struct TextMeasurer::Impl {
  struct Face {
    std::string path;
    int index = 0;
    FT_Face face = nullptr;
    bool failed = false;
    int32_t size26 = 0;
  };

  // `chain.files` and `faceSlots` grow together, so one position, such as Glyph::chainPos, indexes
  // both.
  struct Chain {
    bool resolved = false;
    FontChain chain;
    std::vector<size_t> faceSlots;  // per chain file, into faces
  };

  // What the cache remembers of a character in a style and size.
  struct Glyph {
    int32_t chainPos;  // -1: estimated, no font
    uint32_t index;    // glyph index in that font, 0 for the missing glyph
    int32_t advance26;
  };

  // Uses the slot, not the chain position, so styles that fall back to the same file share its
  // pairs.
  struct KerningKey {
    size_t slot;
    int32_t size26;
    uint32_t left;
    uint32_t right;
    bool operator==(const KerningKey&) const = default;
  };
  struct KerningHash {
    size_t operator()(const KerningKey& k) const {
      uint64_t h = (static_cast<uint64_t>(k.left) << 32) | k.right;
      h ^= (static_cast<uint64_t>(k.slot) << 20 | static_cast<uint64_t>(k.size26)) * 0x9E3779B97F4A7C15ull;
      return std::hash<uint64_t>()(h);
    }
  };

  std::mutex mutex;
  FontSettings settings;
  FT_Library library = nullptr;
  bool libraryFailed = false;
  std::vector<Face> faces;
  Chain chains[4];
  std::unordered_set<std::string> reported;  // missing files already logged
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::unordered_map<KerningKey, int32_t, KerningHash> kerning;

  explicit Impl(FontSettings s) : settings(std::move(s)) {}
  ~Impl() { Reset(); }

  // Faces are released before the library, because FT_Done_FreeType frees what is left and a later
  // FT_Done_Face would touch freed memory. Chains and caches go with them, since they hold slots
  // and positions that refer to `faces`.
  void Reset() {
    for (Face& f : faces)
      if (f.face) FT_Done_Face(f.face);
    faces.clear();
    for (Chain& c : chains) c = Chain{};
    glyphs.clear();
    kerning.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    libraryFailed = false;
  }

  void ReportOnce(const std::string& key, const std::string& line) {
    if (reported.insert(key).second) log::Warning(line);
  }

  // Gives an empty string when no folder has the file. With the error_code overload an unreadable
  // folder counts as not having it instead of throwing.
  std::string FindFile(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::path(name).is_absolute()) return fs::is_regular_file(name, ec) ? name : std::string();
    for (const std::string& folder : settings.fontFolders) {
      fs::path candidate = fs::path(folder) / name;
      if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
  }

  std::string FolderList() const {
    std::string out;
    for (const std::string& folder : settings.fontFolders) {
      if (!out.empty()) out += ", ";
      out += folder;
    }
    return out.empty() ? "no folders" : out;
  }

  const Chain& ChainFor(int styleKey) {
    Chain& chain = chains[styleKey];
    if (chain.resolved) return chain;
    // Set before the search so that an empty result is kept too, and a missing font does not send
    // each new character back to the disk.
    chain.resolved = true;
    for (const FontFamily& family : settings.families) {
      bool found = false;
      for (const Candidate& candidate : CandidatesFor(family, styleKey)) {
        // An empty name is a variant the family lacks, not an error. With the default families,
        // bold italic CJK skips one here and goes on to the bold file with a synthetic slant.
        if (candidate.file->empty()) continue;
        std::string path = FindFile(*candidate.file);
        if (path.empty()) {
          ReportOnce(*candidate.file, "[TextMeasurer] FindFont - font file not found: " + *candidate.file +
                                          " (searched " + FolderList() + ")");
          continue;
        }
        const size_t slot = SlotFor(path, family.faceIndex);
        // Slots that enter a chain therefore have an open face, which GlyphFor uses without
        // checking.
        if (!EnsureFace(slot)) continue;
        chain.chain.files.push_back({path, family.faceIndex, candidate.syntheticBold, candidate.syntheticItalic});
        chain.faceSlots.push_back(slot);
        found = true;
        break;
      }
      if (!found)
        ReportOnce("family:" + family.name + ":" + std::to_string(styleKey),
                   "[TextMeasurer] FindFont - no usable file for " + family.name);
    }
    return chain;
  }

  // May grow `faces` and move its elements, so no Face reference may be held across this call;
  // slot numbers stay valid until Reset.
  size_t SlotFor(const std::string& path, int index) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i].path == path && faces[i].index == index) return i;
    faces.push_back({path, index});
    return faces.size() - 1;
  }

  FT_Face EnsureFace(size_t slot) {
    Face& f = faces[slot];
    if (f.face || f.failed) return f.face;
    if (!library && !libraryFailed) {
      if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        libraryFailed = true;
        ReportOnce("library", "[TextMeasurer] LoadFont - FreeType could not start; text widths are estimated");
      }
    }
    if (!library) {
      f.failed = true;
      return nullptr;
    }
    const FT_Error error = FT_New_Face(library, f.path.c_str(), f.index, &f.face);
    // Bitmap-only fonts cannot be set at any size and are refused. Such a face did open, so it is
    // closed here; once the pointer is nulled, Reset would no longer find it.
    if (error != 0 || !FT_IS_SCALABLE(f.face)) {
      if (error == 0) FT_Done_Face(f.face);
      f.face = nullptr;
      f.failed = true;
      ReportOnce("open:" + f.path, "[TextMeasurer] LoadFont - cannot open font " + f.path + " (FreeType error " +
                                       std::to_string(error) + ")");
    }
    return f.face;
  }

  bool SetSize(Face& f, int32_t size26) {
    if (f.size26 == size26) return true;
    // Width 0 means the same as the height, and at 72 dpi a point is a pixel, so size26 is the em
    // height in 26.6 pixels.
    if (FT_Set_Char_Size(f.face, 0, size26, 72, 72) != 0) return false;
    f.size26 = size26;
    return true;
  }

  const Glyph& GlyphFor(int styleKey, int32_t size26, char32_t cp) {
    // Style in bits 62 and 63, size from bit 21, code point in the low 21 bits. DecodeOne yields
    // at most 0x10FFFF, which fits, so two keys cannot collide.
    const uint64_t key = (static_cast<uint64_t>(styleKey) << 62) | (static_cast<uint64_t>(size26) << 21) | cp;
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;

    const Chain& chain = ChainFor(styleKey);
    // The estimate stands when the chain is empty or the font cannot size or load the glyph.
    Glyph glyph{-1, 0, EstimateAdvance(cp, size26, styleKey & 1)};
    if (!chain.faceSlots.empty()) {
      glyph.chainPos = 0;
      for (size_t pos = 0; pos < chain.faceSlots.size(); ++pos) {
        const FT_UInt index = FT_Get_Char_Index(faces[chain.faceSlots[pos]].face, cp);
        if (index != 0) {
          glyph.chainPos = static_cast<int32_t>(pos);
          glyph.index = index;
          break;
        }
      }
      if (IsZeroWidth(cp) && glyph.index == 0) {
        glyph.advance26 = 0;  // control characters draw nothing, not a box
      } else {
        Face& face = faces[chain.faceSlots[glyph.chainPos]];
        if (SetSize(face, size26) && FT_Load_Glyph(face.face, glyph.index, FT_LOAD_DEFAULT) == 0) {
          glyph.advance26 = static_cast<int32_t>(face.face->glyph->advance.x);
          // Adds a tenth of the size rounded to whole pixels, at least one: at 24 px (153 + 32) &
          // ~63 is 128, two pixels. Marks with no advance stay at zero.
          if (chain.chain.files[glyph.chainPos].syntheticBold && glyph.advance26 > 0)
            glyph.advance26 += std::max<int32_t>(64, (size26 / 10 + 32) & ~63);
        }
      }
    }
    // Inserting into an unordered_map does not move its elements, so Walk may keep a pointer to
    // this glyph while later ones are added.
    return glyphs.emplace(key, glyph).first->second;
  }

  int32_t KerningFor(int styleKey, int32_t size26, int32_t chainPos, uint32_t left, uint32_t right) {
    // The chain must be resolved and chainPos not negative; Walk ensures both by calling GlyphFor
    // first and testing the position.
    const size_t slot = chains[styleKey].faceSlots[chainPos];
    Face& face = faces[slot];
    if (!FT_HAS_KERNING(face.face) || left == 0 || right == 0) return 0;
    const KerningKey key{slot, size26, left, right};
    auto it = kerning.find(key);
    if (it != kerning.end()) return it->second;
    FT_Vector delta{0, 0};
    int32_t value = 0;
    if (SetSize(face, size26) && FT_Get_Kerning(face.face, left, right, FT_KERNING_DEFAULT, &delta) == 0)
      value = static_cast<int32_t>(delta.x);
    kerning.emplace(key, value);
    return value;
  }

  // Walks the text once, calling `atBoundary(offset, width26)` after each
  // character with the width of the text up to there (the widest line).
  template <class AtBoundary>
  int64_t Walk(std::string_view text, const TextStyle& style, AtBoundary&& atBoundary) {
    // The negated test also catches NaN. Boundaries are still reported so that PrefixWidths keeps
    // one element per character.
    if (!(style.fontSize > 0)) {
      for (size_t pos = 0; pos < text.size();) {
        pos += DecodeOne(text, pos).length;
        atBoundary(pos, int64_t{0});
      }
      return 0;
    }
    const int32_t size26 =
        static_cast<int32_t>(std::clamp<double>(std::lround(style.fontSize * 64.0), 1, kMaxSize26));
    const int key = StyleKey(style);
    int64_t widest = 0;
    int64_t line = 0;
    const Glyph* previous = nullptr;
    for (size_t pos = 0; pos < text.size();) {
      const CodePoint cp = DecodeOne(text, pos);
      pos += cp.length;
      if (cp.value == U'\n') {
        widest = std::max(widest, line);
        line = 0;
        previous = nullptr;
      } else {
        const Glyph& glyph = GlyphFor(key, size26, cp.value);
        if (previous && previous->chainPos >= 0 && previous->chainPos == glyph.chainPos)
          line += KerningFor(key, size26, glyph.chainPos, previous->index, glyph.index);
        line += glyph.advance26;
        previous = &glyph;
      }
      // Includes the line still open: if the second line is the shorter one, the width stays that
      // of the first.
      atBoundary(pos, std::max(widest, line));
    }
    return std::max(widest, line);
  }

  float Measure(std::string_view text, const TextStyle& style) {
    return static_cast<float>(Walk(text, style, [](size_t, int64_t) {})) / 64.0f;
  }

  std::vector<float> PrefixWidths(std::string_view text, const TextStyle& style) {
    std::vector<float> widths{0.0f};
    widths.reserve(text.size() + 1);
    Walk(text, style, [&](size_t, int64_t width26) { widths.push_back(static_cast<float>(width26) / 64.0f); });
    return widths;
  }

  std::vector<FontRun> Runs(std::string_view text, const TextStyle& style) {
    const int key = StyleKey(style);
    const int32_t size26 = 24 * 64;  // the choice of file does not depend on the size
    std::vector<FontRun> runs;
    for (size_t pos = 0; pos < text.size();) {
      const CodePoint cp = DecodeOne(text, pos);
      pos += cp.length;
      const int font = GlyphFor(key, size26, cp.value).chainPos;
      // A line break goes through the chain like other characters, so the runs cover the text
      // without gaps.
      if (!runs.empty() && runs.back().font == font)
        runs.back().end = pos;
      else
        runs.push_back({cp.offset, pos, font});
    }
    return runs;
  }

  std::vector<char32_t> Missing(std::string_view text, const TextStyle& style) {
    const int key = StyleKey(style);
    const int32_t size26 = 24 * 64;
    std::vector<char32_t> missing;
    for (size_t pos = 0; pos < text.size();) {
      const CodePoint cp = DecodeOne(text, pos);
      pos += cp.length;
      if (cp.value == U' ' || cp.value == U'\n' || cp.value == U'\t' || IsZeroWidth(cp.value)) continue;
      // With an empty chain the index is 0 throughout, so every character not skipped above is
      // reported.
      if (GlyphFor(key, size26, cp.value).index == 0 &&
          std::find(missing.begin(), missing.end(), cp.value) == missing.end()) {
        missing.push_back(cp.value);
      }
    }
    return missing;
  }
};

TextMeasurer::TextMeasurer(FontSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

TextMeasurer::~TextMeasurer() = default;

float TextMeasurer::MeasureTextWidth(std::string_view text, const TextStyle& style) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Measure(text, style);
}

std::vector<char32_t> TextMeasurer::MissingCharacters(std::string_view text, const TextStyle& style) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Missing(text, style);
}

// Returned by value, since a later Configure clears the stored chain.
FontChain TextMeasurer::ChainFor(const TextStyle& style) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->ChainFor(StyleKey(style)).chain;
}

std::vector<float> TextMeasurer::MeasurePrefixWidths(std::string_view text, const TextStyle& style) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->PrefixWidths(text, style);
}

std::vector<FontRun> TextMeasurer::RunsFor(std::string_view text, const TextStyle& style) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->Runs(text, style);
}

void TextMeasurer::Configure(FontSettings settings) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Drops what was built from the old settings before replacing them; clearing `reported` lets
  // files missing under the new ones be logged.
  impl_->Reset();
  impl_->reported.clear();
  impl_->settings = std::move(settings);
}

TextMeasurer& TextMeasurer::Default() {
  // Never destroyed: measuring may happen from workers while the process exits.
  static TextMeasurer* measurer = new TextMeasurer();
  return *measurer;
}

float MeasureTextWidth(std::string_view text, const TextStyle& style) {
  return TextMeasurer::Default().MeasureTextWidth(text, style);
}

}  // namespace kx::text
