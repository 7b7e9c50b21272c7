// The interface's own widgets as templates name them.
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/widgets/mesh_graphic.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/scroll_rect.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/slider.h"
#include "platform/ui/widgets/text.h"

namespace kx::ui {
namespace {

using LightJSON::JSONPtr;

// Shared by Text's "alignment" and the layout groups' "childAlignment", so a name added here
// becomes valid in both. The last three entries are short forms for the middle row: "left" and
// "middleLeft" both give MiddleLeft.
const EnumNames<TextAnchor> kAnchors = {
    {"upperLeft", TextAnchor::UpperLeft},     {"upperCenter", TextAnchor::UpperCenter},
    {"upperRight", TextAnchor::UpperRight},   {"middleLeft", TextAnchor::MiddleLeft},
    {"middleCenter", TextAnchor::MiddleCenter}, {"middleRight", TextAnchor::MiddleRight},
    {"lowerLeft", TextAnchor::LowerLeft},     {"lowerCenter", TextAnchor::LowerCenter},
    {"lowerRight", TextAnchor::LowerRight},   {"center", TextAnchor::MiddleCenter},
    {"left", TextAnchor::MiddleLeft},         {"right", TextAnchor::MiddleRight},
};

// An object of named members read one by one: unknown members fail.
template <class Fn>
bool ReadMembers(const JSONPtr& json, TemplateContext& ctx, Fn&& member) {
  // A null pointer is tested first, so the IsObject call is never made through it. Nothing has
  // been written to the target when this fails.
  if (!json || !json->IsObject()) return ctx.Fail("expected an object");
  for (const auto& [key, value] : json->Children()) {
    // Keys starting with an underscore are skipped before the callback sees them, so an entry such
    // as "_note" may hold a value of whatever kind without failing as unknown.
    if (key.starts_with('_')) continue;
    // Opened before the callback and closed at the end of each pass, so a failure in the member's
    // value and the "unknown key" failure below are both raised while this key is on the path.
    TemplateContext::PathScope scope(ctx, key);
    // The callback answers with three states: positive means the member was read, zero means the
    // name is not known, negative means the name is known but its value could not be read. The
    // negative case returns without a second message.
    int handled = member(key, value);
    if (handled < 0) return false;
    if (handled == 0) return ctx.Fail("unknown key");
  }
  // Members that are absent are not touched and an empty object succeeds, so the target's existing
  // values act as the defaults.
  return true;
}

// Writes straight into `out` as members arrive. {"pressed": ...} changes pressedColor and leaves
// the other colours as they were; if a later member fails, the earlier ones stay written.
bool ReadColors(const JSONPtr& json, ColorBlock& out, TemplateContext& ctx) {
  return ReadMembers(json, ctx, [&](const std::string& key, const JSONPtr& v) -> int {
    // The five colours differ only in where they are stored, so the name picks an address and one
    // read below serves them all. Null means the key is not a colour, but it may still be one of
    // the two numbers.
    Color* target = key == "normal"        ? &out.normalColor
                    : key == "highlighted" ? &out.highlightedColor
                    : key == "pressed"     ? &out.pressedColor
                    : key == "selected"    ? &out.selectedColor
                    : key == "disabled"    ? &out.disabledColor
                                           : nullptr;
    // The bool from ReadValue has to be turned into 1 or -1: returned as it is, false would become
    // 0 and a bad value would be reported as an unknown key.
    if (target) return ReadValue(v, *target, ctx) ? 1 : -1;
    if (key == "multiplier") return ReadValue(v, out.colorMultiplier, ctx) ? 1 : -1;
    if (key == "fadeDuration") return ReadValue(v, out.fadeDuration, ctx) ? 1 : -1;
    return 0;
  });
}

// Same scheme as ReadColors, for the trigger names. Triggers that the template leaves out keep the
// strings already in `out`.
bool ReadTriggers(const JSONPtr& json, AnimationTriggers& out, TemplateContext& ctx) {
  return ReadMembers(json, ctx, [&](const std::string& key, const JSONPtr& v) -> int {
    std::string* target = key == "normal"        ? &out.normalTrigger
                          : key == "highlighted" ? &out.highlightedTrigger
                          : key == "pressed"     ? &out.pressedTrigger
                          : key == "selected"    ? &out.selectedTrigger
                          : key == "disabled"    ? &out.disabledTrigger
                                                 : nullptr;
    // There are no members besides the five triggers, so a null target already settles that the
    // key is unknown.
    if (!target) return 0;
    return ReadValue(v, *target, ctx) ? 1 : -1;
  });
}

template <class C>
void GraphicFields(ComponentTypeBuilder<C>& b) {
  // C has to derive from Graphic, because the member pointers name the base class. The builder
  // comes by reference, so the caller goes on adding its own keys to the same one.
  b.Setter("color", &Graphic::SetColor).Field("raycastTarget", &Graphic::raycastTarget);
}

template <class C>
void SelectableFields(ComponentTypeBuilder<C>& b) {
  // The keys shared by Button, Toggle, Slider, Scrollbar and InputField; a key added here appears
  // on all five. The two object-valued members need Custom with a pair of functions: one reads
  // into a component, the other checks the JSON with no component at hand.
  b.Setter("interactable", &Selectable::SetInteractable)
      .Enum("transition", &Selectable::transition,
            EnumNames<Transition>{{"none", Transition::None},
                                  {"colorTint", Transition::ColorTint},
                                  {"animation", Transition::Animation}})
      .Ref("targetGraphic", &Selectable::targetGraphic)
      .Custom(
          "colors", [](C& c, const JSONPtr& v, TemplateContext& ctx) { return ReadColors(v, c.colors, ctx); },
          [](const JSONPtr& v, TemplateContext& ctx) {
            // The check runs the same reader on a throwaway block, so it accepts exactly the keys
            // and values that the applying function accepts.
            ColorBlock scratch;
            return ReadColors(v, scratch, ctx);
          })
      .Custom(
          "triggers",
          [](C& c, const JSONPtr& v, TemplateContext& ctx) { return ReadTriggers(v, c.animationTriggers, ctx); },
          [](const JSONPtr& v, TemplateContext& ctx) {
            // As with the colours, a throwaway target keeps the check and the real read on one
            // code path.
            AnimationTriggers scratch;
            return ReadTriggers(v, scratch, ctx);
          });
}

// A bool that calls `fn` when true (one-shot actions such as nativeSize).
template <class C>
auto WhenTrue(void (*fn)(C&)) {
  // Captures the function pointer by value, so the returned reader does not depend on anything in
  // the caller's scope. A lambda passed as `fn` must capture nothing, or it would not convert to a
  // plain function pointer.
  return [fn](C& c, const JSONPtr& v, TemplateContext& ctx) {
    bool on = false;
    if (!ReadValue(v, on, ctx)) return false;
    // False is valid and does nothing; it does not undo an earlier true.
    if (on) fn(c);
    return true;
  };
}

// The checking half for bool keys whose applying half is custom. It reports whether the value can
// be read as a bool and drops the result.
bool CheckBool(const JSONPtr& v, TemplateContext& ctx) {
  bool scratch = false;
  return ReadValue(v, scratch, ctx);
}

// Checks the type only, not the range: a "minValue" greater than "maxValue" passes, since each key
// is checked without knowledge of the other.
bool CheckFloat(const JSONPtr& v, TemplateContext& ctx) {
  float scratch = 0;
  return ReadValue(v, scratch, ctx);
}

// One function per family keeps each small enough for the compiler.
void RegisterContainers(ComponentRegistry& registry) {
  // These keys write the members directly, with no setter in between; a member that later needs
  // work done on change would have to move from Field to Setter.
  registry.Register<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("scaleFactorOverride", &Canvas::scaleFactorOverride);

  registry.Register<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

  // Has no keys of its own; the call is there to register the type under its name.
  registry.Register<RectMask>("RectMask");
}

void RegisterPictures(ComponentRegistry& registry) {
  {
    // Each type gets its own block, so the builder is destroyed before the next type is registered
    // and the name `b` can be used again.
    auto b = registry.Register<Image>("Image");
    GraphicFields(b);
    // The sprite goes through its setter while the fill and slicing options are written directly.
    // "nativeSize" is an action rather than a stored value: true calls SetNativeSize at the moment
    // the key is applied, false leaves the size alone.
    b.Setter("sprite", &Image::SetSprite)
        .Enum("imageType", &Image::type,
              EnumNames<ImageType>{{"simple", ImageType::Simple}, {"sliced", ImageType::Sliced}, {"filled", ImageType::Filled}})
        .Field("fillCenter", &Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Field("preserveAspect", &Image::preserveAspect)
        .Enum("fillMethod", &Image::fillMethod,
              EnumNames<FillMethod>{{"horizontal", FillMethod::Horizontal}, {"vertical", FillMethod::Vertical}})
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Custom("nativeSize", WhenTrue<Image>([](Image& i) { i.SetNativeSize(); }), CheckBool);
  }
  {
    auto b = registry.Register<RawImage>("RawImage");
    GraphicFields(b);
    b.Setter("texture", &RawImage::SetTexture).Field("uvRect", &RawImage::uvRect);
  }
  {
    auto b = registry.Register<MeshGraphic>("MeshGraphic");
    GraphicFields(b);
    // Beyond the shared graphic keys a template can give only the texture; the geometry has no key
    // here.
    b.Setter("texture", &MeshGraphic::SetTexture);
  }
  {
    auto b = registry.Register<LineRenderer>("LineRenderer");
    GraphicFields(b);
    // Texture, width and points are changed through setters, the two flags by writing the member.
    b.Setter("texture", &LineRenderer::SetTexture)
        .Setter("lineWidth", &LineRenderer::SetLineWidth)
        .Setter("points", &LineRenderer::SetPoints)
        .Field("roundJoints", &LineRenderer::roundJoints)
        .Field("fadeTail", &LineRenderer::fadeTail);
  }
}

void RegisterText(ComponentRegistry& registry) {
  {
    auto b = registry.Register<Text>("Text");
    GraphicFields(b);
    // Text mixes setters, direct members and custom readers. "fontStyle", "bold" and "italic" all
    // end in SetFontStyle, so they act on one shared value and not on three separate ones.
    b.Setter("text", &Text::SetText)
        .Setter("fontSize", &Text::SetFontSize)
        .Custom(
            "fontStyle",
            [](Text& t, const JSONPtr& v, TemplateContext& ctx) {
              // The numbers in the list are cast to FontStyle below, so they must stay equal to
              // that enum's values. This key replaces the whole style: applied after "bold" or
              // "italic", it discards what they set.
              int value = 0;
              if (!ReadEnumIndex(v, {{"normal", 0}, {"bold", 1}, {"italic", 2}, {"boldAndItalic", 3}}, value, ctx))
                return false;
              t.SetFontStyle(static_cast<FontStyle>(value));
              return true;
            },
            [](const JSONPtr& v, TemplateContext& ctx) {
              // The list must match the one in the applying function above, or a name could pass
              // the check and then fail when applied.
              int value = 0;
              return ReadEnumIndex(v, {{"normal", 0}, {"bold", 1}, {"italic", 2}, {"boldAndItalic", 3}}, value, ctx);
            })
        .Custom(
            "bold",
            [](Text& t, const JSONPtr& v, TemplateContext& ctx) {
              bool on = false;
              if (!ReadValue(v, on, ctx)) return false;
              // Bold and italic share one enum value, so the italic half is read back first and
              // kept. From Italic, true gives BoldAndItalic; from BoldAndItalic, false gives
              // Italic. This is why "bold" and "italic" can be applied in either order with the
              // same result.
              const bool italic = t.fontStyle() == FontStyle::Italic || t.fontStyle() == FontStyle::BoldAndItalic;
              t.SetFontStyle(on ? (italic ? FontStyle::BoldAndItalic : FontStyle::Bold)
                                : (italic ? FontStyle::Italic : FontStyle::Normal));
              return true;
            },
            CheckBool)
        .Custom(
            "italic",
            [](Text& t, const JSONPtr& v, TemplateContext& ctx) {
              bool on = false;
              if (!ReadValue(v, on, ctx)) return false;
              // The mirror of "bold": the bold half is kept. From BoldAndItalic, false gives Bold;
              // from Normal, true gives Italic.
              const bool bold = t.fontStyle() == FontStyle::Bold || t.fontStyle() == FontStyle::BoldAndItalic;
              t.SetFontStyle(on ? (bold ? FontStyle::BoldAndItalic : FontStyle::Italic)
                                : (bold ? FontStyle::Bold : FontStyle::Normal));
              return true;
            },
            CheckBool)
        .Enum("alignment", &Text::alignment, kAnchors)
        .Custom(
            "horizontalOverflow",
            [](Text& t, const JSONPtr& v, TemplateContext& ctx) {
              // Read as an index and cast because the value has to go through
              // SetHorizontalOverflow; "verticalOverflow" below is a plain member and can use
              // Enum. The indexes must equal the HorizontalWrapMode values.
              int value = 0;
              if (!ReadEnumIndex(v, {{"wrap", 0}, {"overflow", 1}}, value, ctx)) return false;
              t.SetHorizontalOverflow(static_cast<HorizontalWrapMode>(value));
              return true;
            },
            [](const JSONPtr& v, TemplateContext& ctx) {
              // Repeats the two names of the applying function; change both lists together.
              int value = 0;
              return ReadEnumIndex(v, {{"wrap", 0}, {"overflow", 1}}, value, ctx);
            })
        .Enum("verticalOverflow", &Text::verticalOverflow,
              EnumNames<VerticalWrapMode>{{"truncate", VerticalWrapMode::Truncate},
                                          {"overflow", VerticalWrapMode::Overflow}})
        .Setter("richText", &Text::SetRichText)
        .Setter("upperCase", &Text::SetUpperCase)
        .Setter("lineSpacing", &Text::SetLineSpacing);
  }
}

void RegisterLayout(ComponentRegistry& registry) {
  // Every key here uses a setter, unlike the layout groups below, whose settings are written
  // directly.
  registry.Register<LayoutElement>("LayoutElement")
      .Setter("ignoreLayout", &LayoutElement::SetIgnoreLayout)
      .Setter("minWidth", &LayoutElement::SetMinWidth)
      .Setter("minHeight", &LayoutElement::SetMinHeight)
      .Setter("preferredWidth", &LayoutElement::SetPreferredWidth)
      .Setter("preferredHeight", &LayoutElement::SetPreferredHeight)
      .Setter("flexibleWidth", &LayoutElement::SetFlexibleWidth)
      .Setter("flexibleHeight", &LayoutElement::SetFlexibleHeight);

  // Generic so that one list serves both group types, whose builders are different types. It takes
  // the builder by value, which lets the result of Register be passed straight in, and the member
  // pointers name the common base LayoutGroup.
  auto groupFields = [](auto b) {
    b.Field("padding", &LayoutGroup::padding)
        .Field("spacing", &LayoutGroup::spacing)
        .Enum("childAlignment", &LayoutGroup::childAlignment, kAnchors)
        .Field("reverseArrangement", &LayoutGroup::reverseArrangement)
        .Field("childControlWidth", &LayoutGroup::childControlWidth)
        .Field("childControlHeight", &LayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
  };
  groupFields(registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup"));
  groupFields(registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup"));

  // One table for both axes, so the horizontal and vertical keys accept the same names.
  const EnumNames<FitMode> fits = {
      {"unconstrained", FitMode::Unconstrained}, {"minSize", FitMode::MinSize}, {"preferredSize", FitMode::PreferredSize}};
  registry.Register<ContentSizeFitter>("ContentSizeFitter")
      .Enum("horizontalFit", &ContentSizeFitter::horizontalFit, fits)
      .Enum("verticalFit", &ContentSizeFitter::verticalFit, fits);
}

void RegisterButtons(ComponentRegistry& registry) {
  {
    auto b = registry.Register<Button>("Button");
    // A button adds no keys to the shared selectable ones.
    SelectableFields(b);
  }
  {
    auto b = registry.Register<Toggle>("Toggle");
    SelectableFields(b);
    b.Custom(
         "isOn",
         [](Toggle& t, const JSONPtr& v, TemplateContext& ctx) {
           // Custom rather than Field, because the state is set through SetIsOnWithoutNotify. `on`
           // is passed on only after a successful read, so a bad value leaves the toggle as it
           // was.
           bool on = false;
           if (!ReadValue(v, on, ctx)) return false;
           t.SetIsOnWithoutNotify(on);
           return true;
         },
         CheckBool)
        .Ref("graphic", &Toggle::graphic)
        .Field("graphicFadeDuration", &Toggle::graphicFadeDuration);
  }
}

void RegisterSliders(ComponentRegistry& registry) {
  {
    // Built before the builder chain and typed to SliderDirection; the scrollbar has its own enum
    // and so needs its own table, although the four names are the same.
    const EnumNames<SliderDirection> directions = {{"leftToRight", SliderDirection::LeftToRight},
                                                   {"rightToLeft", SliderDirection::RightToLeft},
                                                   {"bottomToTop", SliderDirection::BottomToTop},
                                                   {"topToBottom", SliderDirection::TopToBottom}};
    auto b = registry.Register<Slider>("Slider");
    SelectableFields(b);
    b.Ref("fillRect", &Slider::fillRect)
        .Ref("handleRect", &Slider::handleRect)
        .Enum("direction", &Slider::direction, directions)
        .Custom(
            "minValue",
            [](Slider& s, const JSONPtr& v, TemplateContext& ctx) {
              // SetRange takes both ends, so the end that this key does not give is read back from
              // the slider. With a current range of 0 to 1, "minValue": 5 calls SetRange(5, 1),
              // and a "maxValue": 10 applied afterwards calls SetRange with the slider's current
              // minimum and 10.
              float value = 0;
              if (!ReadValue(v, value, ctx)) return false;
              s.SetRange(value, s.maxValue());
              return true;
            },
            CheckFloat)
        .Custom(
            "maxValue",
            [](Slider& s, const JSONPtr& v, TemplateContext& ctx) {
              float value = 0;
              if (!ReadValue(v, value, ctx)) return false;
              // The counterpart of "minValue": the current minimum is passed back along with the
              // new maximum.
              s.SetRange(s.minValue(), value);
              return true;
            },
            CheckFloat)
        .Setter("wholeNumbers", &Slider::SetWholeNumbers)
        .Setter("value", &Slider::SetValueWithoutNotify);
  }
  {
    // Keep these names in step with the slider's table if templates are to use the same words for
    // both widgets.
    const EnumNames<ScrollbarDirection> directions = {{"leftToRight", ScrollbarDirection::LeftToRight},
                                                      {"rightToLeft", ScrollbarDirection::RightToLeft},
                                                      {"bottomToTop", ScrollbarDirection::BottomToTop},
                                                      {"topToBottom", ScrollbarDirection::TopToBottom}};
    auto b = registry.Register<Scrollbar>("Scrollbar");
    SelectableFields(b);
    // A scrollbar has a handle but no fill, and a size in place of a range, so it shares only the
    // selectable keys with the slider.
    b.Ref("handleRect", &Scrollbar::handleRect)
        .Enum("direction", &Scrollbar::direction, directions)
        .Setter("value", &Scrollbar::SetValueWithoutNotify)
        .Setter("size", &Scrollbar::SetSize);
  }
}

void RegisterInputField(ComponentRegistry& registry) {
  {
    // The numbers are cast to ContentType, so they must equal that enum's values, and the gaps
    // between them are intentional in that sense: "pin" has to give 6, not its position 2 in the
    // list. A content type without an entry cannot be chosen from a template.
    const std::vector<std::pair<std::string, int>> types = {
        {"standard", 0}, {"integerNumber", 2}, {"pin", 6}, {"password", 7}};
    auto b = registry.Register<InputField>("InputField");
    SelectableFields(b);
    b.Ref("textComponent", &InputField::textComponent)
        .Ref("placeholder", &InputField::placeholder)
        .Custom(
            "contentType",
            [types](InputField& f, const JSONPtr& v, TemplateContext& ctx) {
              // Both lambdas capture `types` by copy, since the local table is gone once this
              // function returns. Sharing it keeps the applying and checking functions on the same
              // names.
              int value = 0;
              if (!ReadEnumIndex(v, types, value, ctx)) return false;
              f.SetContentType(static_cast<ContentType>(value));
              return true;
            },
            [types](const JSONPtr& v, TemplateContext& ctx) {
              // Stops at the lookup: no cast and no field are needed to tell whether the name is
              // known.
              int value = 0;
              return ReadEnumIndex(v, types, value, ctx);
            })
        .Field("characterLimit", &InputField::characterLimit)
        .Enum("keyboardLayout", &InputField::keyboardLayout,
              EnumNames<KeyboardLayout>{{"default", KeyboardLayout::Default},
                                        {"asciiCapable", KeyboardLayout::ASCIICapable},
                                        {"numbersAndPunctuation", KeyboardLayout::NumbersAndPunctuation},
                                        {"url", KeyboardLayout::URL},
                                        {"numberPad", KeyboardLayout::NumberPad},
                                        {"phonePad", KeyboardLayout::PhonePad},
                                        {"emailAddress", KeyboardLayout::EmailAddress}})
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Field("caretWidth", &InputField::caretWidth)
        .Field("caretColor", &InputField::caretColor)
        .Field("keepFocusOnDone", &InputField::keepFocusOnDone)
        .Setter("text", &InputField::SetTextWithoutNotify);
  }
}

void RegisterScrollAndAnimation(ComponentRegistry& registry) {
  // Content, viewport and the two scrollbars are references, registered with Ref; the scrolling
  // settings are plain members written directly.
  registry.Register<ScrollRect>("ScrollRect")
      .Ref("content", &ScrollRect::content)
      .Ref("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Enum("movementType", &ScrollRect::movementType,
            EnumNames<MovementType>{{"unrestricted", MovementType::Unrestricted},
                                    {"elastic", MovementType::Elastic},
                                    {"clamped", MovementType::Clamped}})
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Ref("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
      .Ref("verticalScrollbar", &ScrollRect::verticalScrollbar);

  // The controller goes through its setter, while speed, update mode and the disable behaviour are
  // written as members.
  registry.Register<Animator>("Animator")
      .Setter("controller", &Animator::SetController)
      .Field("speed", &Animator::speed)
      .Enum("updateMode", &Animator::updateMode,
            EnumNames<AnimatorUpdateMode>{{"normal", AnimatorUpdateMode::Normal},
                                          {"unscaledTime", AnimatorUpdateMode::UnscaledTime}})
      .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

}  // namespace

// The one entry point visible outside this file's unnamed namespace. The calls share nothing but
// the registry and none uses another's result. A new family function has to be called here, or its
// types are never registered.
void RegisterUiComponents(ComponentRegistry& registry) {
  RegisterContainers(registry);
  RegisterPictures(registry);
  RegisterText(registry);
  RegisterLayout(registry);
  RegisterButtons(registry);
  RegisterSliders(registry);
  RegisterInputField(registry);
  RegisterScrollAndAnimation(registry);
}

}  // namespace kx::ui
