/*
 * Turns JSON values from templates into typed C++ values and finds registered component types by
 * name. Each ReadValue overload tests the JSON kind and converts; on a mismatch it leaves a
 * message in the TemplateContext and returns false, so callers only pass the false upwards.
 * Readers of compound values build on simpler ones, as a sprite does on a texture and a list of
 * points on a single point. The same readers serve the check at load, into a scratch value, and
 * the later write into a live component.
 */
#include "platform/ui/templates/component_registry.h"

#include <cctype>
#include <cmath>

#include "platform/ui/templates/template_library.h"
#include "platform/ui/templates/theme.h"

namespace kx::ui {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// Words the "found ..." half of a message. A missing value gives "nothing", while a JSON null that
// is present gives "null".
const char* KindName(const JSONPtr& json) {
  if (!json) return "nothing";
  switch (json->Type) {
    case LightJSON::ValueType::OBJECT: return "an object";
    case LightJSON::ValueType::ARRAY: return "an array";
    case LightJSON::ValueType::NUMBER: return "a number";
    case LightJSON::ValueType::STRING: return "a text";
    case LightJSON::ValueType::BOOL: return "a bool";
    case LightJSON::ValueType::NULL_: return "null";
  }
  return "something else";
}

// Returns false through Fail, so a reader can reject and report in one statement, for example
// "expected a text, found a number".
bool Expected(const char* what, const JSONPtr& json, TemplateContext& ctx) {
  return ctx.Fail(std::string("expected ") + what + ", found " + KindName(json));
}

// Needs exactly `count` numbers and reports nothing itself, so each caller can describe its own
// shape. On false, `out` may be partly filled; callers therefore read into a local array and
// assign only on success.
bool Numbers(const JSONPtr& json, size_t count, float* out) {
  if (!json || !json->IsArray() || json->Elements().size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    const JSONPtr& e = json->Elements()[i];
    if (!e || !e->IsNumber()) return false;
    out[i] = static_cast<float>(e->NumberValue());
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool ReadValue(const JSONPtr& json, bool& out, TemplateContext& ctx) {
  if (!json || !json->IsBool()) return Expected("true or false", json, ctx);
  out = json->BoolValue();
  return true;
}

bool ReadValue(const JSONPtr& json, int& out, TemplateContext& ctx) {
  if (!json || !json->IsNumber()) return Expected("a whole number", json, ctx);
  const double v = json->NumberValue();
  // 3.0 passes, 2.5 fails because trunc gives 2, and 3000000000 fails the upper limit. NaN fails
  // as well, since it never equals itself. The range has to be tested before the cast, which is
  // undefined for a double that does not fit in an int.
  if (v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0) return ctx.Fail("expected a whole number");
  out = static_cast<int>(v);
  return true;
}

bool ReadValue(const JSONPtr& json, float& out, TemplateContext& ctx) {
  if (!json || !json->IsNumber()) return Expected("a number", json, ctx);
  out = static_cast<float>(json->NumberValue());
  return true;
}

bool ReadValue(const JSONPtr& json, double& out, TemplateContext& ctx) {
  if (!json || !json->IsNumber()) return Expected("a number", json, ctx);
  out = json->NumberValue();
  return true;
}

bool ReadValue(const JSONPtr& json, std::string& out, TemplateContext& ctx) {
  if (!json || !json->IsString()) return Expected("a text", json, ctx);
  out = json->StringValue();
  return true;
}

bool ReadValue(const JSONPtr& json, Color& out, TemplateContext& ctx) {
  if (!json || !json->IsString()) return Expected("a colour (\"#rrggbb\", \"#rrggbbaa\" or a palette name)", json, ctx);
  const std::string& text = json->StringValue();
  // A leading '#' decides the route, so a malformed hex text is not tried as a palette name. Both
  // routes end in the same "unknown colour" message.
  std::optional<Color> c = text.starts_with('#') ? Color::FromHex(text) : Theme::FindColor(text);
  if (!c) return ctx.Fail("unknown colour '" + text + "'");
  out = *c;
  return true;
}

bool ReadValue(const JSONPtr& json, Vector2& out, TemplateContext& ctx) {
  float v[2];
  if (!Numbers(json, 2, v)) return Expected("[x, y]", json, ctx);
  out = Vector2(v[0], v[1]);
  return true;
}

bool ReadValue(const JSONPtr& json, Edges& out, TemplateContext& ctx) {
  // One number applies to all four sides: 4 gives {4, 4, 4, 4}. An array must list all four, in
  // the order left, bottom, right, top.
  if (json && json->IsNumber()) {
    const float v = static_cast<float>(json->NumberValue());
    out = Edges{v, v, v, v};
    return true;
  }
  float v[4];
  if (!Numbers(json, 4, v)) return Expected("[left, bottom, right, top] or one number", json, ctx);
  out = Edges{v[0], v[1], v[2], v[3]};
  return true;
}

bool ReadValue(const JSONPtr& json, Rect& out, TemplateContext& ctx) {
  float v[4];
  if (!Numbers(json, 4, v)) return Expected("[x, y, width, height]", json, ctx);
  out = Rect(v[0], v[1], v[2], v[3]);
  return true;
}

// Takes any value, null included, and cannot fail; the component has to interpret the value
// itself.
bool ReadValue(const JSONPtr& json, JSONPtr& out, TemplateContext&) {
  out = json;
  return true;
}

bool ReadValue(const JSONPtr& json, std::vector<std::string>& out, TemplateContext& ctx) {
  if (!json || !json->IsArray()) return Expected("an array of texts", json, ctx);
  // The list is emptied only once the value is known to be an array. After a bad element it keeps
  // the ones read before it, so the result counts only when true is returned.
  out.clear();
  for (const JSONPtr& e : json->Elements()) {
    if (!e || !e->IsString()) return ctx.Fail("expected an array of texts");
    out.push_back(e->StringValue());
  }
  return true;
}

bool ReadValue(const JSONPtr& json, std::vector<float>& out, TemplateContext& ctx) {
  if (!json || !json->IsArray()) return Expected("an array of numbers", json, ctx);
  out.clear();
  for (const JSONPtr& e : json->Elements()) {
    if (!e || !e->IsNumber()) return ctx.Fail("expected an array of numbers");
    out.push_back(static_cast<float>(e->NumberValue()));
  }
  return true;
}

bool ReadValue(const JSONPtr& json, std::vector<int>& out, TemplateContext& ctx) {
  if (!json || !json->IsArray()) return Expected("an array of whole numbers", json, ctx);
  out.clear();
  for (size_t i = 0; i < json->Elements().size(); ++i) {
    // The scope adds the index to the JSON path, so a bad third element is reported at ".../2". It
    // must be alive while the element is read, because Fail takes the path at that moment.
    TemplateContext::PathScope scope(ctx, std::to_string(i));
    int v = 0;
    if (!ReadValue(json->Elements()[i], v, ctx)) return false;
    out.push_back(v);
  }
  return true;
}

bool ReadValue(const JSONPtr& json, std::vector<Vector2>& out, TemplateContext& ctx) {
  if (!json || !json->IsArray()) return Expected("an array of [x, y]", json, ctx);
  out.clear();
  for (size_t i = 0; i < json->Elements().size(); ++i) {
    TemplateContext::PathScope scope(ctx, std::to_string(i));
    Vector2 v;
    if (!ReadValue(json->Elements()[i], v, ctx)) return false;
    out.push_back(v);
  }
  return true;
}

bool ReadValue(const JSONPtr& json, TexturePtr& out, TemplateContext& ctx) {
  if (!json || !json->IsString()) return Expected("a picture path", json, ctx);
  const std::string& path = json->StringValue();
  // "theme:" is six characters long, so "theme:panel" looks up "panel". Only the sprite's texture
  // is taken here; its border and scale are not passed on.
  if (path.starts_with("theme:")) {
    SpritePtr sprite = Theme::FindSprite(path.substr(6));
    if (!sprite) return ctx.Fail("no theme picture '" + path.substr(6) + "'");
    out = sprite->texture;
    return true;
  }
  std::string error;
  out = ctx.library().LoadTexture(path, error);
  if (!out) return ctx.Fail(error);
  return true;
}

bool ReadValue(const JSONPtr& json, SpritePtr& out, TemplateContext& ctx) {
  // A plain text is the short form. Theme names are handled here rather than by the texture
  // reader, so that the theme's sprite is shared whole, with its border and scale.
  if (json && json->IsString()) {
    const std::string& path = json->StringValue();
    if (path.starts_with("theme:")) {
      out = Theme::FindSprite(path.substr(6));
      if (!out) return ctx.Fail("no theme picture '" + path.substr(6) + "'");
      return true;
    }
    TexturePtr texture;
    if (!ReadValue(json, texture, ctx)) return false;
    out = MakeSprite(texture, {}, path);
    return true;
  }
  if (!json || !json->IsObject()) return Expected("a picture (\"theme:<name>\", a path, or {\"file\": ...})", json, ctx);
  SpritePtr base;
  // Unknown keys are refused before anything is loaded, so a misspelt "boarder" is an error
  // instead of being ignored. Keys starting with '_' are let through and not read.
  for (const auto& [key, value] : json->Children()) {
    if (key != "file" && key != "theme" && key != "border" && key != "pixelsPerUnit" && !key.starts_with('_')) {
      TemplateContext::PathScope scope(ctx, key);
      return ctx.Fail("unknown picture key");
    }
  }
  // "theme" wins when both keys are present, and "file" is then not read.
  if (JSONPtr theme = json->GetField("theme")) {
    TemplateContext::PathScope scope(ctx, "theme");
    if (!theme->IsString()) return Expected("a theme picture name", theme, ctx);
    base = Theme::FindSprite(theme->StringValue());
    if (!base) return ctx.Fail("no theme picture '" + theme->StringValue() + "'");
  } else if (JSONPtr file = json->GetField("file")) {
    TemplateContext::PathScope scope(ctx, "file");
    TexturePtr texture;
    if (!ReadValue(file, texture, ctx)) return false;
    base = MakeSprite(texture, {}, file->StringValue());
  } else {
    return ctx.Fail("a picture needs \"file\" or \"theme\"");
  }
  // Works on a copy, because `base` may be the theme's shared sprite and the overrides below would
  // otherwise change it for its other users. Values that are not overridden keep those of the
  // base.
  auto sprite = std::make_shared<Sprite>(*base);
  if (JSONPtr border = json->GetField("border")) {
    TemplateContext::PathScope scope(ctx, "border");
    if (!ReadValue(border, sprite->border, ctx)) return false;
  }
  if (JSONPtr ppu = json->GetField("pixelsPerUnit")) {
    TemplateContext::PathScope scope(ctx, "pixelsPerUnit");
    if (!ReadValue(ppu, sprite->pixelsPerUnit, ctx)) return false;
    // Written as a negated test so that NaN is refused together with zero and negative numbers.
    if (!(sprite->pixelsPerUnit > 0)) return ctx.Fail("expected a number above 0");
  }
  out = sprite;
  return true;
}

bool ReadValue(const JSONPtr& json, AnimatorControllerPtr& out, TemplateContext& ctx) {
  std::string error;
  if (json && json->IsString()) {
    out = ctx.library().LoadController(json->StringValue(), error);
    if (!out) return ctx.Fail(error);
    return true;
  }
  if (json && json->IsObject()) {
    // An inline controller has no name of its own, so the template's file is passed along with the
    // JSON.
    out = ctx.library().LoadInlineController(json, ctx.file(), error);
    if (!out) return ctx.Fail("animation controller: " + error);
    return true;
  }
  return Expected("a controller name or an inline controller", json, ctx);
}

bool ReadValue(const JSONPtr& json, TemplateName& out, TemplateContext& ctx) {
  if (!json || !json->IsString()) return Expected("a template name", json, ctx);
  // Asks only whether the library has the name; the named template is not loaded here.
  if (!ctx.library().Has(json->StringValue())) return ctx.Fail("no template '" + json->StringValue() + "'");
  out.name = json->StringValue();
  return true;
}

bool ReadEnumIndex(const JSONPtr& json, const std::vector<std::pair<std::string, int>>& names, int& out,
                   TemplateContext& ctx) {
  // A number is taken as it stands, without being looked up in the table, but must still be whole
  // and fit an int.
  if (json && json->IsNumber()) return ReadValue(json, out, ctx);
  if (!json || !json->IsString()) return Expected("a name or a number", json, ctx);
  for (const auto& [name, value] : names) {
    if (SameName(name, json->StringValue())) {
      out = value;
      return true;
    }
  }
  // Lists the accepted names in table order, giving for example "unknown value 'x' (one of Linear,
  // InQuad)".
  std::string known;
  for (const auto& [name, value] : names) known += (known.empty() ? "" : ", ") + name;
  return ctx.Fail("unknown value '" + json->StringValue() + "' (one of " + known + ")");
}

// The map's transparent comparison allows searching by string_view without building a string. The
// pointer is owned by the registry and stays valid until the same name is registered again.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second.get();
}

// The names come out sorted, as the map keeps them.
std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, type] : types_) out.push_back(name);
  return out;
}

ComponentRegistry& ComponentRegistry::Default() {
  // Built on the first call and never deleted, so it can still be used while other statics are
  // destroyed at exit. RegisterUiComponents gets the registry as an argument and must not call
  // Default itself, since entering this initialiser again is undefined.
  static ComponentRegistry* registry = [] {
    auto* r = new ComponentRegistry();
    RegisterUiComponents(*r);
    return r;
  }();
  return *registry;
}

}  // namespace kx::ui
