/*
 * Binds the scroller's settings and the focus animator's trigger fields to the string names that
 * templates use, through one chain of calls per component on the registry passed in. Most settings
 * go straight to a member; enums go through name tables, and the item template has its own reader
 * because it also sets the scroller's library. The strings are what template data must spell, so
 * renaming one breaks templates that use it.
 */
#include "platform/ui/templates/template_library.h"
#include "ui/scroller/scroll_focus_animator.h"
#include "ui/scroller/scroller.h"

namespace kx::ui {

void RegisterScrollerComponents(ComponentRegistry& registry) {
  registry.Register<Scroller>("Scroller")
      .Custom(
          "ItemTemplate",
          [](Scroller& s, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
            // Views made without a pooler come from the library that built
            // the scroller.
            s.library = &ctx.library();
            // The library is set before this read, so it stays set whatever the read returns. A
            // scroller whose template has no ItemTemplate never gets here and keeps its null
            // library.
            return ReadValue(json, s.ItemTemplate, ctx);
          },
          [](const LightJSON::JSONPtr& json, TemplateContext& ctx) {
            // There is no Scroller to write to in this overload, so the name is read into a
            // throwaway and only ReadValue's result counts.
            TemplateName scratch;
            return ReadValue(json, scratch, ctx);
          })
      .Ref("Content", &Scroller::Content)
      .Enum("Direction", &Scroller::Direction,
            EnumNames<ScrollDirection>{{"horizontal", ScrollDirection::Horizontal},
                                       {"vertical", ScrollDirection::Vertical}})
      .Enum("Alignment", &Scroller::Alignment,
            EnumNames<AlignmentType>{
                {"start", AlignmentType::Start}, {"center", AlignmentType::Center}, {"end", AlignmentType::End}})
      .Field("Loop", &Scroller::Loop)
      .Enum("Focus", &Scroller::Focus,
            EnumNames<FocusType>{{"none", FocusType::None}, {"manual", FocusType::Manual}, {"snap", FocusType::Snap}})
      .Enum("Snap", &Scroller::Snap, EnumNames<SnapType>{{"none", SnapType::None}, {"aligned", SnapType::Aligned}})
      .Field("SnapDuration", &Scroller::SnapDuration)
      .Field("SnapStrength", &Scroller::SnapStrength)
      .Field("SnapRange", &Scroller::SnapRange)
      .Field("SpringStrength", &Scroller::SpringStrength)
      .Field("Friction", &Scroller::Friction)
      .Field("DampingDuration", &Scroller::DampingDuration)
      .Field("DragEventThreshold", &Scroller::DragEventThreshold)
      .Field("AllowDrag", &Scroller::AllowDrag);

  registry.Register<ScrollFocusAnimator>("ScrollFocusAnimator")
      .Field("NormalTrigger", &ScrollFocusAnimator::NormalTrigger)
      .Field("HighlightedTrigger", &ScrollFocusAnimator::HighlightedTrigger);
}

}  // namespace kx::ui
