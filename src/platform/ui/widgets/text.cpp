/*
 * Turns a marked-up string into positioned glyph runs. ParseRichText strips the tags into styled
 * spans, LayoutText breaks those into lines of pieces, BuildRuns places the pieces in the
 * rectangle by font, and Paint sends them to the painter. Each stage is cached: the setters only
 * mark results stale through Changed, and the getters rebuild them when next asked. Offsets in
 * spans, pieces and runs are bytes into the shown text, so they hold only as long as that text
 * does.
 */
#include "platform/ui/widgets/text.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text_measurer.h"
#include "platform/text/utf8.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/theme.h"

namespace kx::ui {
namespace {

// Line metrics as shares of the font size: the fonts' own height (ascent +
// descent) is about 1.16 em; a little air makes 1.2.
constexpr float kLineHeight = 1.2f;
constexpr float kBaseline = 0.95f;  // from the line's top

// The basic names are tried first, so a theme colour of the same name is not reached. Matching is
// case-sensitive, and a name without a colour makes the parser show the tag as text.
std::optional<Color> NamedColor(std::string_view name) {
  static const std::pair<std::string_view, Color> kBasic[] = {
      {"white", Color::white()},          {"black", Color::black()},
      {"red", Color(1, 0, 0)},            {"green", Color(0, 0.5f, 0)},
      {"blue", Color(0, 0, 1)},           {"yellow", Color(1, 0.92f, 0.016f)},
      {"cyan", Color(0, 1, 1)},           {"magenta", Color(1, 0, 1)},
      {"orange", Color(1, 0.647f, 0)},    {"grey", Color(0.5f, 0.5f, 0.5f)},
      {"gray", Color(0.5f, 0.5f, 0.5f)},  {"clear", Color::clear()},
  };
  for (const auto& [n, c] : kBasic)
    if (n == name) return c;
  return Theme::FindColor(name);
}

// An entry in the parser's stack of open tags; color matters only for the Colour kind.
struct OpenTag {
  enum Kind { Colour, Bold, Italic } kind;
  Color color;
};

// Maps one code point to one code point, so letters whose capital form needs two, such as 0xDF,
// stay as they are.
char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Accented Latin-1 letters sit 32 above their capitals; 0xF7 is the division sign and has no
  // case.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  // The capital of this letter lies outside Latin-1, so the fixed distance does not apply.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: mostly even upper / odd lower, with a stretch
    // of odd upper / even lower.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In this stretch 0x13A becomes 0x139; in the rest of the block 0x101 becomes 0x100.
    if (oddUpper) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  // Final sigma is left out because 32 below it there is no letter; it shares the capital 0x3A3
  // with the ordinary sigma.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  // The accented Greek vowels lie at uneven distances from their capitals, hence a table.
  if (c >= 0x3AC && c <= 0x3AF) {
    static const char32_t map[] = {0x386, 0x388, 0x389, 0x38A};
    return map[c - 0x3AC];
  }
  // Cyrillic has two distances: 32 for the basic letters and 80 for the extensions, so 0x451
  // becomes 0x401.
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

std::string ToUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const text::CodePoint& cp : text::DecodeUtf8(text)) {
    if (cp.value == text::kReplacementCharacter) {
      out.append(text.substr(cp.offset, cp.length));  // keep broken bytes as they were
    } else {
      text::AppendUtf8(out, Upper(cp.value));
    }
  }
  return out;
}

// East Asian blocks, where LayoutText may break a line after any character without needing a
// space.
bool IsWideCharacter(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

// Makes one pass over the source, copying the text between tags and keeping the open tags on a
// stack. Empty text gives no spans in either mode.
RichText ParseRichText(std::string_view source, bool richText) {
  RichText out;
  if (!richText) {
    out.text = std::string(source);
    // The white is only a filler: hasColor is false, so Paint uses the Text's own colour.
    if (!out.text.empty()) out.spans.push_back({0, out.text.size(), Color::white(), false, false, false});
    return out;
  }
  std::vector<OpenTag> stack;
  // Builds the style from the open tags, outermost first, so the innermost colour wins while bold
  // and italic add up.
  auto current = [&]() {
    TextSpan span;
    for (const OpenTag& t : stack) {
      if (t.kind == OpenTag::Colour) {
        span.color = t.color;
        span.hasColor = true;
      } else if (t.kind == OpenTag::Bold) {
        span.bold = true;
      } else {
        span.italic = true;
      }
    }
    return span;
  };
  // Extends the last span when the style is the same, so tags without effect leave no split:
  // "a<b></b>c" gives one span over "ac". Colours are compared only where one is set.
  auto append = [&](std::string_view piece) {
    if (piece.empty()) return;
    TextSpan style = current();
    const size_t begin = out.text.size();
    out.text.append(piece);
    if (!out.spans.empty()) {
      TextSpan& last = out.spans.back();
      if (last.hasColor == style.hasColor && (!style.hasColor || last.color == style.color) &&
          last.bold == style.bold && last.italic == style.italic && last.end == begin) {
        last.end = out.text.size();
        return;
      }
    }
    style.begin = begin;
    style.end = out.text.size();
    out.spans.push_back(style);
  };
  // Removes the innermost open tag of this kind even if others were opened after it, so in
  // "<b><i>x</b>y" the y stays italic. Returns false when none is open, and the closing tag is
  // then shown as text.
  auto close = [&](OpenTag::Kind kind) {
    for (size_t i = stack.size(); i-- > 0;) {
      if (stack[i].kind == kind) {
        stack.erase(stack.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  };

  size_t pos = 0;
  while (pos < source.size()) {
    const size_t lt = source.find('<', pos);
    if (lt == std::string_view::npos) {
      append(source.substr(pos));
      break;
    }
    append(source.substr(pos, lt - pos));
    const size_t gt = source.find('>', lt + 1);
    // A '<' with no '>' after it cannot start a tag, so the rest is plain text.
    if (gt == std::string_view::npos) {
      append(source.substr(lt));
      break;
    }
    const std::string_view tag = source.substr(lt + 1, gt - lt - 1);
    bool understood = true;
    if (tag == "b") {
      stack.push_back({OpenTag::Bold, {}});
    } else if (tag == "i") {
      stack.push_back({OpenTag::Italic, {}});
    } else if (tag == "/b") {
      understood = close(OpenTag::Bold);
    } else if (tag == "/i") {
      understood = close(OpenTag::Italic);
    } else if (tag == "/color") {
      understood = close(OpenTag::Colour);
    } else if (tag.substr(0, 6) == "color=") {
      std::string_view value = tag.substr(6);
      // Strips a matching pair of quotes; the size check stops a single quote mark from counting
      // as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      std::optional<Color> color = value.starts_with('#') ? Color::FromHex(value) : NamedColor(value);
      if (color) {
        stack.push_back({OpenTag::Colour, *color});
      } else {
        understood = false;
      }
    } else {
      understood = false;
    }
    if (!understood) append(source.substr(lt, gt - lt + 1));
    pos = gt + 1;
  }
  return out;
}

// Handles each hard line in turn: it collects the characters with their advances, then fills lines
// greedily. Every hard line yields at least one TextLine, so empty text gives one line and "a\n"
// gives two.
std::vector<TextLine> LayoutText(const RichText& rich, const TextLayoutSettings& settings) {
  std::vector<TextLine> lines;
  text::TextMeasurer& measurer = text::TextMeasurer::Default();
  const bool wrap = settings.wrapWidth > 0 && std::isfinite(settings.wrapWidth);
  // Slack for the rounding of the measured widths, so a text measured to
  // fit exactly is not wrapped.
  const float limit = settings.wrapWidth + 0.01f;

  // One character of the hard line: its bytes in rich.text, its width, the index of its span, and
  // whether a line may end after it.
  struct Char {
    size_t begin, end;
    float advance;
    int span;
    bool space;
    bool breakAfter;
  };

  const std::string& text = rich.text;
  size_t lineStart = 0;
  while (true) {
    size_t lineEnd = text.find('\n', lineStart);
    const bool last = lineEnd == std::string::npos;
    if (last) lineEnd = text.size();

    // Characters of this hard line with their advances, span by span.
    std::vector<Char> chars;
    for (size_t s = 0; s < rich.spans.size(); ++s) {
      const TextSpan& span = rich.spans[s];
      // Cuts the span to this hard line, since a span can run across line breaks.
      const size_t b = std::max(span.begin, lineStart);
      const size_t e = std::min(span.end, lineEnd);
      if (b >= e) continue;
      const std::string_view piece(text.data() + b, e - b);
      text::TextStyle style{settings.fontSize, settings.bold || span.bold, settings.italic || span.italic};
      const std::vector<float> prefix = measurer.MeasurePrefixWidths(piece, style);
      const std::vector<text::CodePoint> cps = text::DecodeUtf8(piece);
      for (size_t i = 0; i < cps.size(); ++i) {
        const char32_t v = cps[i].value;
        const bool space = v == U' ' || v == U'\t' || v == 0x3000;
        // The advance is the difference of neighbouring prefix widths: 0, 10, 18 give 10 and 8. A
        // missing entry counts as no width.
        const float advance = (i + 1 < prefix.size()) ? prefix[i + 1] - prefix[i] : 0;
        chars.push_back({b + cps[i].offset, b + cps[i].offset + cps[i].length, advance, static_cast<int>(s), space,
                         space || IsWideCharacter(v) || v == U'-'});
      }
    }

    // Greedy breaking.
    size_t first = 0;
    // The second condition lets an empty hard line through once, so that it still takes up a line.
    while (first < chars.size() || (first == 0 && chars.empty())) {
      size_t end = chars.size();  // one past the last character of the line
      size_t next = chars.size();
      if (wrap) {
        float width = 0;
        size_t lastBreak = SIZE_MAX;
        for (size_t i = first; i < chars.size(); ++i) {
          // Spaces never force a break, as they may hang past the edge. Requiring i > first gives
          // every line at least one character, so the loop moves on even when the width is less
          // than one glyph.
          if (!chars[i].space && width + chars[i].advance > limit && i > first) {
            // Falls back to the last allowed break, or cuts the word if there is none. With
            // advances of 10 and a width of 50, "abc defg" overflows at the e and breaks after the
            // space, giving "abc" and "defg".
            if (lastBreak != SIZE_MAX) {
              end = lastBreak + 1;
            } else {
              end = i;
            }
            next = end;
            break;
          }
          width += chars[i].advance;
          // Recorded only after the character has fitted, so a hyphen that overflows is not a
          // break point for this line.
          if (chars[i].breakAfter) lastBreak = i;
        }
      }
      // When wrapping, spaces at the end of a line take no room, and the
      // next line does not start with them.
      size_t visibleEnd = end;
      if (wrap) {
        while (visibleEnd > first && chars[visibleEnd - 1].space) --visibleEnd;
        while (next < chars.size() && chars[next].space) ++next;
      }
      TextLine line;
      float x = 0;
      for (size_t i = first; i < visibleEnd; ++i) {
        const Char& ch = chars[i];
        // A new piece starts where the style changes or the bytes do not follow on; otherwise the
        // character extends the last piece.
        if (line.pieces.empty() || line.pieces.back().end != ch.begin || line.pieces.back().hasColor != rich.spans[ch.span].hasColor ||
            !(line.pieces.back().color == rich.spans[ch.span].color) ||
            line.pieces.back().bold != rich.spans[ch.span].bold ||
            line.pieces.back().italic != rich.spans[ch.span].italic) {
          const TextSpan& span = rich.spans[ch.span];
          // The width starts at zero because the lines below add every character, including this
          // first one.
          line.pieces.push_back({ch.begin, ch.end, x, 0, span.color, span.hasColor, span.bold, span.italic});
        }
        line.pieces.back().end = ch.end;
        line.pieces.back().width += ch.advance;
        x += ch.advance;
      }
      line.width = x;
      lines.push_back(std::move(line));
      // With no characters, first never advances, so the loop has to be left here.
      if (chars.empty()) break;
      first = next;
    }
    if (last) break;
    lineStart = lineEnd + 1;
  }
  return lines;
}

// --- Text ---

Text::Text() { raycastTarget = false; }

// Marks the text, lines and preferred width stale; -1 means not measured. The glyph runs need no
// reset, because rebuilding the lines raises linesVersion_, which is part of their key. The
// setters call this only on a real change, which spares the layout needless work.
void Text::Changed() {
  shownDirty_ = true;
  linesDirty_ = true;
  preferredWidth_ = -1;
  MarkLayoutChanged(element());
}

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}
void Text::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  Changed();
}
void Text::SetFontStyle(FontStyle style) {
  if (style == fontStyle_) return;
  fontStyle_ = style;
  Changed();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  if (mode == horizontalOverflow_) return;
  horizontalOverflow_ = mode;
  Changed();
}
void Text::SetRichText(bool value) {
  if (value == richText_) return;
  richText_ = value;
  Changed();
}
void Text::SetUpperCase(bool value) {
  if (value == upperCase_) return;
  upperCase_ = value;
  Changed();
}
void Text::SetLineSpacing(float value) {
  if (value == lineSpacing_) return;
  lineSpacing_ = value;
  Changed();
}

text::TextStyle Text::style() const {
  return {fontSize_, fontStyle_ == FontStyle::Bold || fontStyle_ == FontStyle::BoldAndItalic,
          fontStyle_ == FontStyle::Italic || fontStyle_ == FontStyle::BoldAndItalic};
}

// Font size 40 with spacing 1 gives 48 units.
float Text::lineHeight() const { return fontSize_ * kLineHeight * lineSpacing_; }

// Rebuilds only after Changed. The returned reference stays the same object, but its contents are
// replaced at the next rebuild.
const RichText& Text::shownText() const {
  if (!shownDirty_) return shown_;
  shownDirty_ = false;
  shown_ = ParseRichText(text_, richText_);
  // Capitals come after parsing, because tags are matched in lower case. Each span is converted
  // separately and its offsets are taken from the new text, so nothing depends on the byte lengths
  // staying equal.
  if (upperCase_) {
    RichText upper;
    for (const TextSpan& span : shown_.spans) {
      TextSpan s = span;
      s.begin = upper.text.size();
      upper.text += ToUpper(std::string_view(shown_.text).substr(span.begin, span.end - span.begin));
      s.end = upper.text.size();
      upper.spans.push_back(s);
    }
    shown_ = std::move(upper);
  }
  return shown_;
}

// Wraps at the current rectangle's width; in overflow mode, or without a rectangle, the width
// stays 0, which LayoutText takes as no wrapping.
const std::vector<TextLine>& Text::lines() const {
  float width = 0;
  if (horizontalOverflow_ == HorizontalWrapMode::Wrap) {
    // The small minimum keeps a rectangle of zero width wrapping, since 0 would switch wrapping
    // off.
    if (const RectTransform* rect = element() ? element()->GetComponent<RectTransform>() : nullptr)
      width = std::max(0.001f, rect->rect().width);
  }
  // Comparing the width catches a resized rectangle, which does not go through Changed.
  if (!linesDirty_ && width == linesWidth_) return lines_;
  const text::TextStyle s = style();
  lines_ = LayoutText(shownText(), {fontSize_, s.bold, s.italic, lineSpacing_, width});
  linesWidth_ = width;
  linesDirty_ = false;
  ++linesVersion_;
  return lines_;
}

// Lays the text out unwrapped, apart from the cached lines. The result does not depend on the
// rectangle, so it holds until Changed.
float Text::preferredWidth() const {
  if (preferredWidth_ >= 0) return preferredWidth_;
  const text::TextStyle s = style();
  float widest = 0;
  for (const TextLine& line : LayoutText(shownText(), {fontSize_, s.bold, s.italic, lineSpacing_, 0}))
    widest = std::max(widest, line.width);
  // Rounded up, so a rectangle given this width has room for the widest line: 101.2 becomes 102.
  preferredWidth_ = std::ceil(widest);
  return preferredWidth_;
}

float Text::preferredHeight() const {
  // Empty text would otherwise take the height of the one empty line LayoutText returns.
  if (shownText().text.empty()) return 0;
  // Depends on the current width when wrapping, so the width must be settled before the height is
  // asked for.
  return static_cast<float>(lines().size()) * lineHeight();
}

// Places the runs in the rectangle's local units, so they survive a move of the widget; Paint
// converts them to the screen.
void Text::BuildRuns(const RunsKey& key) {
  runs_.clear();
  runsKey_ = key;
  const RichText& rich = shownText();
  const std::vector<TextLine>& all = lines();
  const Rect& r = key.rect;
  const float lh = lineHeight();
  size_t count = all.size();
  // Keeps whole lines only, but at least one: height 100 with lines of 48 shows two. The slack
  // lets lines that fit exactly survive rounding.
  if (key.overflow == VerticalWrapMode::Truncate && lh > 0) {
    const size_t fit = static_cast<size_t>(std::floor((r.height + 0.01f) / lh));
    count = std::min(count, std::max<size_t>(1, fit));
  }
  const float blockHeight = static_cast<float>(count) * lh;
  // A vertical fraction of 1 puts the block at the top and 0 at the bottom; a horizontal fraction
  // of 0 is the left edge and 1 the right.
  const float fy = AnchorFractionY(key.alignment);
  const float fx = AnchorFractionX(key.alignment);
  // Top of the block in local units (y-up).
  const float top = r.yMax() - (r.height - blockHeight) * (1 - fy);
  const text::TextStyle own = style();
  text::TextMeasurer& measurer = text::TextMeasurer::Default();

  for (size_t li = 0; li < count; ++li) {
    const TextLine& line = all[li];
    const float x0 = r.x + (r.width - line.width) * fx;
    // Extra line spacing is split evenly above and below the text. At size 40 and spacing 1.5 the
    // line is 72 high, so the baseline lies 12 + 38 = 50 below its top.
    const float baseline =
        top - static_cast<float>(li) * lh - (lh - fontSize_ * kLineHeight) * 0.5f - fontSize_ * kBaseline;
    for (const TextLine::Piece& piece : line.pieces) {
      const std::string_view pieceText(rich.text.data() + piece.begin, piece.end - piece.begin);
      const text::TextStyle s{fontSize_, own.bold || piece.bold, own.italic || piece.italic};
      const text::FontChain chain = measurer.ChainFor(s);
      const std::vector<text::FontRun> fontRuns = measurer.RunsFor(pieceText, s);
      const std::vector<float> prefix = measurer.MeasurePrefixWidths(pieceText, s);
      const std::vector<size_t> bounds = text::CharacterBoundaries(pieceText);
      for (const text::FontRun& run : fontRuns) {
        // A run without a usable font is not drawn, but its width still counts, because the prefix
        // widths cover the whole piece.
        if (run.font < 0 || run.font >= static_cast<int>(chain.files.size())) continue;
        // The run's first character gives its x within the piece.
        const size_t ci =
            static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), run.begin) - bounds.begin());
        CachedRun cached;
        // Run offsets are relative to the piece; adding its start makes them offsets into the
        // shown text.
        cached.begin = piece.begin + run.begin;
        cached.end = piece.begin + run.end;
        cached.font = chain.files[static_cast<size_t>(run.font)];
        cached.baselineStart = Vector2(x0 + piece.x + (ci < prefix.size() ? prefix[ci] : 0), baseline);
        cached.color = piece.color;
        cached.hasColor = piece.hasColor;
        runs_.push_back(std::move(cached));
      }
    }
  }
}

// Rebuilds the runs only when their key has changed, then converts and colours them afresh, so
// moving or fading the text costs no new layout.
void Text::Paint(Painter& painter, const PaintState& state) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  const Color base = DrawColor(state);
  if (base.a <= 0) return;
  const RichText& rich = shownText();
  if (rich.text.empty()) return;
  lines();  // brings linesVersion_ up to date
  RunsKey key;
  key.lines = linesVersion_;
  // Size 40 at a world scale of 1.5 gives 60 pixels; tiny scales stop at 1.
  key.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize_ * rect->worldScale().y)));
  key.rect = rect->rect();
  key.alignment = alignment;
  key.overflow = verticalOverflow;
  // Alignment and vertical overflow are public fields that bypass Changed, so the key is what
  // notices a change in them.
  if (!(key == runsKey_)) BuildRuns(key);

  for (const CachedRun& run : runs_) {
    GlyphRun glyphs;
    glyphs.text = std::string_view(rich.text).substr(run.begin, run.end - run.begin);
    glyphs.font = run.font;
    glyphs.pixelSize = key.pixelSize;
    glyphs.bold = run.font.syntheticBold;
    glyphs.italic = run.font.syntheticItalic;
    glyphs.baselineStart = rect->LocalToScreen(run.baselineStart);
    if (run.hasColor) {
      glyphs.color = run.color * tint();
      // A colour tag replaces the text's own colour but not its fading: a tag alpha of 0.5 under a
      // base alpha of 0.5 draws at 0.25.
      glyphs.color.a = run.color.a * base.a;
    } else {
      glyphs.color = base;
    }
    painter.DrawGlyphRun(glyphs);
  }
}

}  // namespace kx::ui
