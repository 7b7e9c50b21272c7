// Text: a label set in the interface fonts (the chain of platform/text: each
// character in the first font that has it), measured with the same
// TextMeasurer that the logic uses to fit texts, so what fits in the
// measurement fits on the screen.
//
// Sizes are layout units: fontSize 40 is 40 units tall, drawn at 40 × the
// canvas scale factor pixels. Lines are lineHeight() apart.
//
// With richText, these tags are read (and not shown):
//   <color=#rrggbb> or <color=#rrggbbaa> or <color=name> ... </color>
//   <b> ... </b>, <i> ... </i>
// Tags nest; an unknown or broken tag is shown as it is written, and an
// unclosed tag runs to the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_measurer.h"
#include "platform/text/text_style.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/layout.h"

namespace kx::ui {

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// A stretch of the shown text in one colour and style: bytes [begin, end)
// of RichText::text.
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
  Color color;
  bool hasColor = false;  // false: the Text's own colour
  bool bold = false;
  bool italic = false;
};

struct RichText {
  std::string text;  // tags removed
  std::vector<TextSpan> spans;  // cover `text` in order, without gaps
};

// Splits `source` into spans. Without rich text, one span.
RichText ParseRichText(std::string_view source, bool richText = true);

// One laid-out line: its spans cut to the line, with their x in layout units
// from the line's start.
struct TextLine {
  struct Piece {
    size_t begin = 0;
    size_t end = 0;
    float x = 0;
    float width = 0;
    Color color;
    bool hasColor = false;
    bool bold = false;
    bool italic = false;
  };
  std::vector<Piece> pieces;
  float width = 0;
};

struct TextLayoutSettings {
  float fontSize = 40;
  bool bold = false;
  bool italic = false;
  float lineSpacing = 1;
  // Wrapping width in layout units; <= 0 or infinite: no wrapping.
  float wrapWidth = 0;
};

// Breaks `rich` into lines: at line breaks, and when wrapping at spaces (or
// between East Asian characters), cutting a word only when it alone is
// wider than the line.
std::vector<TextLine> LayoutText(const RichText& rich, const TextLayoutSettings& settings);

class Text : public Graphic, public ILayoutElement {
 public:
  Text();

  const std::string& text() const { return text_; }
  void SetText(std::string text);

  float fontSize() const { return fontSize_; }
  void SetFontSize(float size);
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style);
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool richText() const { return richText_; }
  void SetRichText(bool value);
  // Shown in capitals (the text itself keeps its case).
  bool upperCase() const { return upperCase_; }
  void SetUpperCase(bool value);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float value);

  // The style the measurer takes for this text (logic that fits texts, such
  // as an ellipsis, measures with it).
  text::TextStyle style() const;
  float lineHeight() const;

  // The text as drawn: tags removed, in capitals when upperCase.
  const RichText& shownText() const;
  // Lines for the current rectangle (wrapped at its width when wrapping).
  const std::vector<TextLine>& lines() const;

  void Paint(Painter& painter, const PaintState& state) override;

  // Preferred width: the widest line unwrapped; preferred height: the lines
  // at the current width (wrapping) times lineHeight().
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;

 private:
  void Changed();

  std::string text_;
  float fontSize_ = 40;
  FontStyle fontStyle_ = FontStyle::Normal;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  bool richText_ = true;
  bool upperCase_ = false;
  float lineSpacing_ = 1;

  mutable bool shownDirty_ = true;
  mutable RichText shown_;
  mutable std::vector<TextLine> lines_;
  mutable float linesWidth_ = -1;
  mutable bool linesDirty_ = true;
  mutable uint64_t linesVersion_ = 0;
  mutable float preferredWidth_ = -1;

  // Glyph runs of the last paint in local units, kept while the lines, the
  // rectangle, the alignment and the pixel size stay the same.
  struct CachedRun {
    size_t begin = 0;
    size_t end = 0;
    text::FontFile font;
    Vector2 baselineStart;
    Color color;
    bool hasColor = false;
  };
  std::vector<CachedRun> runs_;
  struct RunsKey {
    uint64_t lines = ~uint64_t{0};
    int pixelSize = 0;
    Rect rect;
    TextAnchor alignment = TextAnchor::UpperLeft;
    VerticalWrapMode overflow = VerticalWrapMode::Truncate;
    bool operator==(const RunsKey&) const = default;
  } runsKey_;
  void BuildRuns(const RunsKey& key);
};

}  // namespace kx::ui
