/*
 * Ties the names and keys used in layouts to component classes and their members. MeshType binds
 * the keys that the mesh graphics share and hands back the builder, so that each shape can add its
 * own. ReadIcons handles the one value that is a list of objects, both when it is loaded and when
 * it is only checked. The names and keys are strings that layouts spell out, so changing one here
 * breaks the layouts that use it, while renaming a C++ member does not.
 */
#include "ui/components/interface_components.h"

#include <string>

#include "ui/components/background_image.h"
#include "ui/components/block_scroll_enought_space.h"
#include "ui/components/click_area.h"
#include "ui/components/generic_button.h"
#include "ui/components/generic_scroll_rect.h"
#include "ui/components/icon_list.h"
#include "ui/components/inner_gradient.h"
#include "ui/components/load_scene.h"
#include "ui/components/loading_panel_controller.h"
#include "ui/components/localized_text.h"
#include "ui/components/pooled_button.h"
#include "ui/components/shader_uniforms.h"
#include "ui/components/skewed_rectangle.h"
#include "ui/components/simple_url_button.h"
#include "ui/components/slider_seeker.h"
#include "ui/components/texture_per_platform.h"
#include "ui/components/toggle_item.h"

namespace kx {
namespace {

using LightJSON::JSONPtr;
using ui::TemplateContext;

// C must derive from ui::MeshGraphic, since the members bound here belong to it and to
// ui::Graphic. Colour and texture go through their setters, whereas raycastTarget is bound as a
// plain field.
template <class C>
ui::ComponentTypeBuilder<C> MeshType(ui::ComponentRegistry& registry, std::string name) {
  auto b = registry.Register<C>(std::move(name));
  b.Setter("color", &ui::Graphic::SetColor)
      .Field("raycastTarget", &ui::Graphic::raycastTarget)
      .Setter("texture", &ui::MeshGraphic::SetTexture);
  return b;
}

// [{"Name": "play", "IconTexture": "images/play.png"}, ...]
bool ReadIcons(const JSONPtr& json, std::vector<IconDescriptor>* out, TemplateContext& ctx) {
  if (!json || !json->IsArray()) return ctx.Fail("expected an array of icons");
  // The icons gather in a local list that reaches the target only after the whole array has
  // passed, so a bad entry leaves the previous list as it was.
  std::vector<IconDescriptor> icons;
  for (size_t i = 0; i < json->Elements().size(); ++i) {
    // The scopes add the index and then the key to the path while their blocks run, so a bad
    // texture in the second icon is placed under 1, then IconTexture.
    TemplateContext::PathScope scope(ctx, std::to_string(i));
    const JSONPtr& item = json->Elements()[i];
    if (!item || !item->IsObject()) return ctx.Fail("expected an object with Name and IconTexture");
    // Neither key is required: an object without Name yields an icon with an empty name, and one
    // without IconTexture keeps the default texture pointer.
    IconDescriptor icon;
    for (const auto& [key, value] : item->Children()) {
      TemplateContext::PathScope member(ctx, key);
      if (key == "Name") {
        if (!ui::ReadValue(value, icon.Name, ctx)) return false;
      } else if (key == "IconTexture") {
        if (!ui::ReadValue(value, icon.IconTexture, ctx)) return false;
      } else {
        // An unlisted key fails the whole list, so a misspelling such as "name" is caught here
        // rather than silently ignored.
        return ctx.Fail("unknown key");
      }
    }
    icons.push_back(std::move(icon));
  }
  // A null out means check only. The values have still been read in full by then, so both uses
  // apply the same rules.
  if (out) *out = std::move(icons);
  return true;
}

}  // namespace

void RegisterInterfaceComponents(ui::ComponentRegistry& registry) {
  MeshType<SkewedRectangle>(registry, "SkewedRectangle")
      .Field("Angle", &SkewedRectangle::Angle)
      .Enum("Mapping", &SkewedRectangle::Mapping,
            ui::EnumNames<SkewedRectangle::MappingType>{{"Straight", SkewedRectangle::MappingType::Straight},
                                                        {"Skewed", SkewedRectangle::MappingType::Skewed}})
      .Field("vertical", &SkewedRectangle::vertical);
  MeshType<InnerGradient>(registry, "InnerGradient")
      .Field("Left", &InnerGradient::Left)
      .Field("Right", &InnerGradient::Right)
      .Field("Top", &InnerGradient::Top)
      .Field("Bottom", &InnerGradient::Bottom)
      .Field("InnerColor", &InnerGradient::InnerColor);
  MeshType<ClickArea>(registry, "ClickArea");
  registry.Register<BackgroundImage>("BackgroundImage");
  // Icons takes two callbacks over the same reader: the first stores the list in the component,
  // the second has no component and passes null.
  registry.Register<IconList>("IconList")
      .Ref("TargetImage", &IconList::TargetImage)
      .Custom(
          "Icons", [](IconList& list, const JSONPtr& json, TemplateContext& ctx) { return ReadIcons(json, &list.Icons, ctx); },
          [](const JSONPtr& json, TemplateContext& ctx) { return ReadIcons(json, nullptr, ctx); });
  registry.Register<TexturePerPlatform>("TexturePerPlatform").Field("AndroidTexture", &TexturePerPlatform::AndroidTexture);
  registry.Register<ShaderUniforms>("ShaderUniforms");
  registry.Register<SliderSeeker>("SliderSeeker");
  registry.Register<BlockScrollEnoughtSpace>("BlockScrollEnoughtSpace");
  registry.Register<LoadScene>("LoadScene").Field("sceneName", &LoadScene::sceneName);
  // The members bound with Ref are weak references, which may be unset or outlive their target, so
  // the components test Get() before using them.
  registry.Register<LoadingPanelController>("LoadingPanelController")
      .Ref("cancelButton", &LoadingPanelController::cancelButton);
  registry.Register<ToggleItem>("ToggleItem")
      .Ref("toggle", &ToggleItem::toggle)
      .Ref("animator", &ToggleItem::animator)
      .Ref("toggleText", &ToggleItem::toggleText);
  registry.Register<LocalizedText>("LocalizedText")
      .Field("locId", &LocalizedText::locId)
      .Field("upperCase", &LocalizedText::upperCase)
      .Ref("textView", &LocalizedText::textView);
  registry.Register<GenericButton>("GenericButton").Ref("localizedText", &GenericButton::localizedText);
  registry.Register<GenericScrollRect>("GenericScrollRect");
  registry.Register<SimpleUrlButton>("SimpleUrlButton").Field("url", &SimpleUrlButton::url);
  registry.Register<PooledButton>("PooledButton");
}

}  // namespace kx
