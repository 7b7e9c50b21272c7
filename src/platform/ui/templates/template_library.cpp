/*
 * Loads UI templates, animator controllers and pictures from the assets folder, caches them, and
 * builds element trees from the templates. FindParsed turns a name into a tree of TemplateNodes:
 * it reads the JSON, NodeParser::Parse builds the nodes, NodeParser::Check tests field values, and
 * the tree or its error is cached. Instantiate has Build create the elements and components first
 * and applies the collected field values afterwards, so references can reach any element of the
 * tree. An inserted template is a plain pointer to the root of another cache entry, so parsed
 * nodes are shared between templates and instances.
 */
#include "platform/ui/templates/template_library.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_node.h"

namespace kx::ui {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

const std::string kEmpty;

// Refuses an empty path, a leading '/', any backslash, and a segment that is empty, "." or "..":
// "popups/shop" passes, "a//b" and "../a" do not. The loaders run this before they join a name
// from a file or caller to the assets folder.
bool SafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t pos = 0;
  // The comparison is <= because after a trailing slash pos equals the size, and one more turn is
  // needed to see the empty last segment. For "a/" the cut is at 1, pos becomes 2, and the empty
  // rest is refused.
  while (pos <= path.size()) {
    const size_t cut = path.find('/', pos);
    const std::string_view s = path.substr(pos, cut == std::string_view::npos ? std::string_view::npos : cut - pos);
    if (s.empty() || s == "." || s == "..") return false;
    if (cut == std::string_view::npos) break;
    pos = cut + 1;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A parser failure can arrive as a null result or as an exception. Both leave here as null with
// `error` set, so callers need to test only the pointer.
JSONPtr ParseDocument(std::string_view text, std::string& error) {
  try {
    JSONPtr doc = JSON::Parse(text);
    if (!doc) error = "not valid JSON";
    return doc;
  } catch (const LightJSON::JSONParseError& e) {
    error = std::string("not valid JSON (") + e.what() + ")";
    return nullptr;
  }
}

// --- rect values ---

struct Preset {
  const char* name;
  Vector2 min, max, pivot;
};

// Each row holds anchor min, anchor max and pivot, with y running from 0 at the bottom to 1 at the
// top. Where min and max differ on an axis the preset stretches along it, and RectValues relies on
// that difference to decide which size to reset.
constexpr Preset kPresets[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}},
    {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}},
    {"topLeft", {0, 1}, {0, 1}, {0, 1}},
    {"topRight", {1, 1}, {1, 1}, {1, 1}},
    {"bottomLeft", {0, 0}, {0, 0}, {0, 0}},
    {"bottomRight", {1, 0}, {1, 0}, {1, 0}},
    {"topStretch", {0, 1}, {1, 1}, {0.5f, 1}},
    {"bottomStretch", {0, 0}, {1, 0}, {0.5f, 0}},
    {"leftStretch", {0, 0}, {0, 1}, {0, 0.5f}},
    {"rightStretch", {1, 0}, {1, 1}, {1, 0.5f}},
    {"middleStretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}},
    {"centerStretch", {0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}},
};

const Preset* FindPreset(const std::string& name) {
  for (const Preset& p : kPresets)
    if (name == p.name) return &p;
  return nullptr;
}

// "/children/0/rect" to its segments.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = path.starts_with('/') ? 1 : 0;
  // An empty segment in the middle is kept ("a//b" gives "a", "", "b"), while a trailing slash
  // adds none. FindBelow skips the empty ones itself.
  while (pos < path.size()) {
    const size_t cut = path.find('/', pos);
    out.push_back(path.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos));
    if (cut == std::string::npos) break;
    pos = cut + 1;
  }
  return out;
}

// A new key needs both an entry here and a read in RectValues. With the entry alone it would be
// accepted and have no effect; with the read alone it would be refused as unknown.
const char* const kRectKeys[] = {"anchors", "anchorMin", "anchorMax", "pivot", "sizeDelta", "size", "anchoredPosition",
                                 "position", "offsetMin", "offsetMax", "margins", "scale"};

// Checks (ctx in check mode) or applies (rect given) a "rect" object.
bool RectValues(const JSONPtr& json, RectTransform* rect, TemplateContext& ctx) {
  if (!json || !json->IsObject()) return ctx.Fail("expected an object");
  // Unknown keys are refused before anything is applied, so a misspelt key is an error and not a
  // silently ignored value. Keys starting with '_' are skipped, which leaves room for notes in the
  // JSON.
  for (const auto& [key, value] : json->Children()) {
    if (key.starts_with('_')) continue;
    bool known = false;
    for (const char* k : kRectKeys) known = known || key == k;
    if (!known) {
      TemplateContext::PathScope scope(ctx, key);
      return ctx.Fail("unknown rect key");
    }
  }
  // Gives 0 for an absent key, 1 for a value read into `out` and -1 for a bad value. Callers must
  // handle the negative case first, since -1 would also pass the `if (r && rect)` test.
  auto vec = [&](const char* key, Vector2& out) -> int {
    JSONPtr v = json->GetField(key);
    if (!v) return 0;
    TemplateContext::PathScope scope(ctx, key);
    return ReadValue(v, out, ctx) ? 1 : -1;
  };
  // The order from here on is fixed and does not follow the order of keys in the file. The preset
  // goes first so that explicit anchorMin, anchorMax, pivot and size values in the same object can
  // replace parts of it.
  if (JSONPtr a = json->GetField("anchors")) {
    TemplateContext::PathScope scope(ctx, "anchors");
    if (!a->IsString()) return ctx.Fail("expected a preset name");
    const Preset* p = FindPreset(a->StringValue());
    if (!p) return ctx.Fail("unknown anchor preset '" + a->StringValue() + "'");
    if (rect) {
      rect->SetAnchors(p->min, p->max);
      rect->SetPivot(p->pivot);
      Vector2 size = rect->sizeDelta();
      // The size is reset only on stretched axes. With "topStretch" the anchors span x from 0 to 1
      // and share y = 1, so the width delta becomes 0 and the height stays as it was.
      if (p->min.x != p->max.x) size.x = 0;
      if (p->min.y != p->max.y) size.y = 0;
      rect->SetSizeDelta(size);
    }
  }
  Vector2 v;
  int r;
  if ((r = vec("anchorMin", v)) < 0) return false;
  if (r && rect) rect->SetAnchorMin(v);
  if ((r = vec("anchorMax", v)) < 0) return false;
  if (r && rect) rect->SetAnchorMax(v);
  if ((r = vec("pivot", v)) < 0) return false;
  if (r && rect) rect->SetPivot(v);
  // Two spellings of one property. If both are present, "size" is applied second and wins; below,
  // "position" wins over "anchoredPosition" in the same way.
  for (const char* key : {"sizeDelta", "size"}) {
    if ((r = vec(key, v)) < 0) return false;
    if (r && rect) rect->SetSizeDelta(v);
  }
  for (const char* key : {"anchoredPosition", "position"}) {
    if ((r = vec(key, v)) < 0) return false;
    if (r && rect) rect->SetAnchoredPosition(v);
  }
  if (JSONPtr m = json->GetField("margins")) {
    TemplateContext::PathScope scope(ctx, "margins");
    Edges e;
    if (!ReadValue(m, e, ctx)) return false;
    if (rect) {
      // Margins count inwards from each side, while offsets are signed along the axes, hence the
      // minus on the upper right corner. Left 10, bottom 6, right 20, top 5 gives offsetMin (10,
      // 6) and offsetMax (-20, -5). Explicit offsetMin and offsetMax are read after this and
      // replace it.
      rect->SetOffsetMin({e.left, e.bottom});
      rect->SetOffsetMax({-e.right, -e.top});
    }
  }
  if ((r = vec("offsetMin", v)) < 0) return false;
  if (r && rect) rect->SetOffsetMin(v);
  if ((r = vec("offsetMax", v)) < 0) return false;
  if (r && rect) rect->SetOffsetMax(v);
  if (JSONPtr s = json->GetField("scale")) {
    TemplateContext::PathScope scope(ctx, "scale");
    Vector2 scale;
    // A single number scales both axes alike: 1.5 is read as (1.5, 1.5). Other values must be
    // readable as a Vector2.
    if (s->IsNumber()) {
      scale = Vector2(static_cast<float>(s->NumberValue()), static_cast<float>(s->NumberValue()));
    } else if (!ReadValue(s, scale, ctx)) {
      return false;
    }
    if (rect) rect->SetLocalScale(scale);
  }
  return true;
}

}  // namespace

// --- TemplateNode ---

const std::string& TemplateNode::EffectiveName() const {
  // Falls through the chain of inserted templates until one has a name. The chain ends in a real
  // name because Parse demands one from each element that inserts no template.
  if (!name.empty() || !nested) return name;
  return nested->EffectiveName();
}

bool TemplateNode::EffectiveActive() const {
  // hasActive tells a written "active": false from an absent key. Only an absent key lets the
  // inserted template decide, and with no template left the answer is true.
  if (hasActive) return active;
  return nested ? nested->EffectiveActive() : true;
}

std::vector<const TemplateNode*> TemplateNode::EffectiveChildren() const {
  std::vector<const TemplateNode*> out;
  if (nested) out = nested->EffectiveChildren();
  for (const auto& c : children) out.push_back(c.get());
  return out;
}

// --- library ---

struct TemplateLibrary::Impl {
  struct Entry {
    // Keeps the JSON alive next to the nodes made from it. The addresses of its inner objects also
    // serve as keys in inlineControllers.
    JSONPtr document;
    std::unique_ptr<TemplateNode> root;
    // Failures are cached as well: a broken template gives the same message on each request,
    // without another read, until Clear or AddFromText removes the entry.
    std::string error;
    // True while the entry is being parsed. Meeting it again in that state means the template
    // inserts itself, directly or through others.
    bool loading = false;
  };
  std::unordered_map<std::string, Entry> templates;
  std::unordered_map<std::string, std::string> texts;  // added from text
  std::unordered_map<std::string, AnimatorControllerPtr> controllers;
  std::unordered_map<std::string, std::string> controllerErrors;
  std::unordered_map<std::string, TexturePtr> textures;
  // The key is a bare address, so an entry must not outlive the JSON it points to. Otherwise a new
  // document placed at the same address could be handed the old controller.
  std::unordered_map<const JSON*, AnimatorControllerPtr> inlineControllers;
};

// Members are initialised in the order the header declares them, not in the order written here.
// assetsFolder_ must be declared before settings_, which moves `settings` away, and registry_
// after settings_, which it reads.
TemplateLibrary::TemplateLibrary(TemplateLibrarySettings settings)
    : assetsFolder_(settings.assetsFolder.empty() ? AssetsFolder() : settings.assetsFolder),
      settings_(std::move(settings)),
      registry_(settings_.registry ? settings_.registry : &ComponentRegistry::Default()),
      impl_(std::make_unique<Impl>()) {}

TemplateLibrary::~TemplateLibrary() = default;

TemplateLibrary& TemplateLibrary::Default() {
  // Created on first use and not deleted, so its destructor does not run at exit and code in other
  // static destructors can still reach it.
  static TemplateLibrary* library = new TemplateLibrary();
  return *library;
}

// `texts` is kept, so templates added from text stay available and are parsed again on their next
// use. Node pointers obtained from FindParsed end here, because the entries own the trees.
void TemplateLibrary::Clear() {
  impl_->inlineControllers.clear();
  impl_->templates.clear();
  impl_->controllers.clear();
  impl_->controllerErrors.clear();
  impl_->textures.clear();
}

// Answers without parsing, so true does not promise that Load succeeds. A cached failure does not
// count as present by itself; the name may still be found among the texts or files.
bool TemplateLibrary::Has(std::string_view name) const {
  const std::string key(name);
  if (auto it = impl_->templates.find(key); it != impl_->templates.end() && it->second.root) return true;
  if (impl_->texts.count(key)) return true;
  if (!SafeRelativePath(name)) return false;
  // The error_code overload turns a file system error into false where the other one would throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(
      std::filesystem::path(assetsFolder_) / settings_.layoutsFolder / (key + ".json"), ec);
}

namespace {

// Parses one element object of a template file (and loads the templates it
// inserts).
struct NodeParser {
  // One parser serves one file. `ctx` holds the current JSON path, which the PathScope objects
  // extend and shorten as Parse descends, so it must be the same context throughout the recursion.
  TemplateLibrary& library;
  ComponentRegistry& registry;
  std::string file;
  TemplateContext ctx;

  NodeParser(TemplateLibrary& lib, ComponentRegistry& reg, std::string f)
      : library(lib), registry(reg), file(f), ctx(lib, std::move(f), static_cast<const TemplateNode*>(nullptr), nullptr) {}

  // Recurses over "children" and returns null with `error` set at the first problem, dropping what
  // was built of this element. Key names and structure are settled here; the field values wait for
  // Check, which needs the finished tree.
  std::unique_ptr<TemplateNode> Parse(const JSONPtr& json, const TemplateNode* parent, std::string& error) {
    auto node = std::make_unique<TemplateNode>();
    node->file = file;
    node->jsonPath = ctx.jsonPath();
    node->parent = parent;
    if (!json || !json->IsObject()) {
      ctx.Fail("expected an element object");
      error = ctx.error();
      return nullptr;
    }
    static const char* const kKeys[] = {"name",     "active",   "tag",      "rect",
                                        "components", "children", "template", "overrides"};
    for (const auto& [key, value] : json->Children()) {
      if (key.starts_with('_')) continue;
      bool known = false;
      for (const char* k : kKeys) known = known || key == k;
      if (!known) {
        TemplateContext::PathScope scope(ctx, key);
        ctx.Fail("unknown element key");
        error = ctx.error();
        return nullptr;
      }
    }
    // Reports a problem under the given key of this element and returns the null result, so a
    // caller can write `return fail(...)`.
    auto fail = [&](const char* key, const std::string& message) -> std::unique_ptr<TemplateNode> {
      TemplateContext::PathScope scope(ctx, key);
      ctx.Fail(message);
      error = ctx.error();
      return nullptr;
    };
    // Comes before "name" because only an element that inserts a template may leave its name out.
    if (JSONPtr t = json->GetField("template")) {
      if (!t->IsString()) return fail("template", "expected a template name");
      node->nestedName = t->StringValue();
      std::string nestedError;
      // May load further files, each with its own NodeParser. The pointer belongs to the library's
      // cache, and that template has already passed its own Check, so here only its error text has
      // to be passed on.
      node->nested = library.FindParsed(node->nestedName, nestedError);
      if (!node->nested) return fail("template", nestedError);
    }
    if (JSONPtr n = json->GetField("name")) {
      if (!n->IsString() || n->StringValue().empty()) return fail("name", "expected a non-empty name");
      node->name = n->StringValue();
    } else if (!node->nested) {
      return fail("name", "an element needs a name");
    }
    if (JSONPtr a = json->GetField("active")) {
      if (!a->IsBool()) return fail("active", "expected true or false");
      node->hasActive = true;
      node->active = a->BoolValue();
    }
    if (JSONPtr t = json->GetField("tag")) {
      if (!t->IsString()) return fail("tag", "expected a text");
      node->hasTag = true;
      node->tag = t->StringValue();
    }
    if (JSONPtr r = json->GetField("rect")) {
      TemplateContext::PathScope scope(ctx, "rect");
      // A null rect means check only: bad values are found at load time, and the JSON itself is
      // stored for Build to apply to each new element.
      if (!RectValues(r, nullptr, ctx)) {
        error = ctx.error();
        return nullptr;
      }
      node->rect = r;
    }
    if (JSONPtr comps = json->GetField("components")) {
      TemplateContext::PathScope scope(ctx, "components");
      if (!comps->IsArray()) {
        ctx.Fail("expected an array of components");
        error = ctx.error();
        return nullptr;
      }
      for (size_t i = 0; i < comps->Elements().size(); ++i) {
        TemplateContext::PathScope item(ctx, std::to_string(i));
        const JSONPtr& c = comps->Elements()[i];
        if (!c || !c->IsObject() || !c->GetField("type") || !c->GetField("type")->IsString()) {
          ctx.Fail("expected a component object with a \"type\"");
          error = ctx.error();
          return nullptr;
        }
        const std::string type = c->GetField("type")->StringValue();
        TemplateNode::Comp comp;
        // The type is resolved once here and kept as a pointer, so later steps need no lookup by
        // name.
        comp.type = registry.Find(type);
        if (!comp.type) {
          ctx.Fail("unknown component type '" + type + "'");
          error = ctx.error();
          return nullptr;
        }
        comp.json = c;
        comp.jsonPath = ctx.jsonPath();
        if (JSONPtr e = c->GetField("enabled")) {
          if (!e->IsBool()) {
            TemplateContext::PathScope field(ctx, "enabled");
            ctx.Fail("expected true or false");
            error = ctx.error();
            return nullptr;
          }
          comp.enabled = e->BoolValue();
        }
        for (const auto& [key, value] : c->Children()) {
          if (key == "type" || key == "enabled" || key.starts_with('_')) continue;
          // This test lets Check and Instantiate use fields.at(key) without catching anything.
          // They must skip the same keys as the loop here: "type", "enabled" and those starting
          // with '_'.
          if (!comp.type->fields.count(key)) {
            TemplateContext::PathScope field(ctx, key);
            ctx.Fail("'" + type + "' has no field '" + key + "'");
            error = ctx.error();
            return nullptr;
          }
        }
        node->components.push_back(std::move(comp));
      }
    }
    if (JSONPtr overrides = json->GetField("overrides")) {
      TemplateContext::PathScope scope(ctx, "overrides");
      if (!node->nested) {
        ctx.Fail("overrides need a \"template\"");
        error = ctx.error();
        return nullptr;
      }
      if (!overrides->IsObject()) {
        ctx.Fail("expected {\"<path>\": {\"<Component>\": {fields}}}");
        error = ctx.error();
        return nullptr;
      }
      // Two levels: an element path below this instance, then a component type, then its fields.
      // Each pair of path and type becomes one Override. Whether the target exists is tested in
      // Check, because children added by this element are not parsed yet.
      for (const auto& [path, byType] : overrides->Children()) {
        TemplateContext::PathScope at(ctx, path);
        if (!byType || !byType->IsObject()) {
          ctx.Fail("expected {\"<Component>\": {fields}}");
          error = ctx.error();
          return nullptr;
        }
        for (const auto& [typeName, fields] : byType->Children()) {
          TemplateContext::PathScope t(ctx, typeName);
          TemplateNode::Override o;
          o.path = path;
          o.comp.type = registry.Find(typeName);
          if (!o.comp.type) {
            ctx.Fail("unknown component type '" + typeName + "'");
            error = ctx.error();
            return nullptr;
          }
          if (!fields || !fields->IsObject()) {
            ctx.Fail("expected an object of fields");
            error = ctx.error();
            return nullptr;
          }
          for (const auto& [key, value] : fields->Children()) {
            if (key.starts_with('_')) continue;
            // Unlike in "components", "type" and "enabled" are errors here: an override changes
            // field values only.
            if (key == "type" || key == "enabled" || !o.comp.type->fields.count(key)) {
              TemplateContext::PathScope field(ctx, key);
              ctx.Fail("'" + typeName + "' has no field '" + key + "'");
              error = ctx.error();
              return nullptr;
            }
          }
          o.comp.json = fields;
          o.comp.jsonPath = ctx.jsonPath();
          node->overrides.push_back(std::move(o));
        }
      }
    }
    if (JSONPtr children = json->GetField("children")) {
      TemplateContext::PathScope scope(ctx, "children");
      if (!children->IsArray()) {
        ctx.Fail("expected an array of elements");
        error = ctx.error();
        return nullptr;
      }
      for (size_t i = 0; i < children->Elements().size(); ++i) {
        TemplateContext::PathScope item(ctx, std::to_string(i));
        // The child keeps node.get() as its parent. That address stays valid when the unique_ptr
        // is later moved into the parent's vector, since the node itself does not move.
        std::unique_ptr<TemplateNode> child = Parse(children->Elements()[i], node.get(), error);
        if (!child) return nullptr;
        node->children.push_back(std::move(child));
      }
    }
    return node;
  }

  // Field values, once the whole tree of the file is known (references).
  bool Check(const TemplateNode& node, const TemplateNode& root, std::string& error) {
    for (const TemplateNode::Comp& comp : node.components) {
      for (const auto& [key, value] : comp.json->Children()) {
        if (key == "type" || key == "enabled" || key.starts_with('_')) continue;
        const FieldSpec& spec = comp.type->fields.at(key);
        if (!spec.check) continue;
        // Parse has unwound its path by now, so each check gets a fresh context whose path is
        // rebuilt from the stored one. "/components/0" plus a field "color" is reported as
        // components, 0, color.
        TemplateContext check(library, file, &node, &root);
        check.pathSegments() = SplitPath(comp.jsonPath);
        check.pathSegments().push_back(key);
        if (!spec.check(value, check)) {
          error = check.error();
          return false;
        }
      }
    }
    for (const TemplateNode::Override& o : node.overrides) {
      TemplateContext check(library, file, &node, &root);
      check.pathSegments() = SplitPath(o.comp.jsonPath);
      const TemplateNode* target = FindBelow(node, o.path);
      if (!target) {
        check.Fail("no element '" + o.path + "' in template '" + node.nestedName + "'");
        error = check.error();
        return false;
      }
      bool has = false;
      // The target may itself insert a template, and its component can come from any level of that
      // chain, so each level is searched. Types are compared by pointer, as both sides come from
      // the registry.
      for (const TemplateNode* n = target; n && !has; n = n->nested) {
        for (const TemplateNode::Comp& c : n->components) has = has || c.type == o.comp.type;
      }
      if (!has) {
        check.Fail("element '" + target->EffectiveName() + "' has no " + o.comp.type->name);
        error = check.error();
        return false;
      }
      for (const auto& [key, value] : o.comp.json->Children()) {
        if (key.starts_with('_')) continue;
        const FieldSpec& spec = o.comp.type->fields.at(key);
        if (!spec.check) continue;
        // References in overrides are written in this file: they start at
        // the instance.
        TemplateContext field(library, file, &node, &root);
        field.pathSegments() = SplitPath(o.comp.jsonPath);
        field.pathSegments().push_back(key);
        if (!spec.check(value, field)) {
          error = field.error();
          return false;
        }
      }
    }
    for (const auto& child : node.children) {
      if (!Check(*child, root, error)) return false;
    }
    return true;
  }

  // The element at `path` (names separated by '/') below `node`, itself for
  // an empty path.
  static const TemplateNode* FindBelow(const TemplateNode& node, const std::string& path) {
    const TemplateNode* current = &node;
    for (const std::string& segment : SplitPath(path)) {
      if (segment.empty() || segment == ".") continue;
      const TemplateNode* next = nullptr;
      for (const TemplateNode* child : current->EffectiveChildren()) {
        if (child->EffectiveName() == segment) {
          next = child;
          break;
        }
      }
      if (!next) return nullptr;
      current = next;
    }
    return current;
  }
};

}  // namespace

// Returns the cached tree, or null with `error` filled in. On success `error` is set to empty,
// which Instantiate relies on when it tests the same string after Build.
const TemplateNode* TemplateLibrary::FindParsed(std::string_view name, std::string& error) {
  const std::string key(name);
  auto it = impl_->templates.find(key);
  if (it != impl_->templates.end()) {
    if (it->second.loading) {
      error = "template '" + key + "' contains itself";
      return nullptr;
    }
    error = it->second.error;
    return it->second.root.get();
  }
  Impl::Entry& entry = impl_->templates[key];
  // Must be set before parsing starts. If a inserts b and b inserts a, the second request for a
  // lands in the branch above and fails; without the flag it would hand out an entry that is not
  // finished.
  entry.loading = true;
  // An added text wins over a file with the same name. Its label is in angle brackets, so messages
  // show that no file was read.
  const std::string file = impl_->texts.count(key) ? "<text:" + key + ">" : settings_.layoutsFolder + "/" + key + ".json";
  std::string text;
  if (auto t = impl_->texts.find(key); t != impl_->texts.end()) {
    text = t->second;
  } else if (!SafeRelativePath(name)) {
    entry.error = "no template '" + key + "' (not a valid template name)";
  } else if (!ReadFile((std::filesystem::path(assetsFolder_) / file).string(), text)) {
    entry.error = "no template '" + key + "' (" + file + " cannot be read)";
  }
  if (entry.error.empty()) {
    std::string parseError;
    entry.document = ParseDocument(text, parseError);
    if (!entry.document) {
      entry.error = file + ": " + parseError;
    } else {
      NodeParser parser(*this, *registry_, file);
      std::string nodeError;
      // The entry may move while nested templates load: fill it afterwards.
      std::unique_ptr<TemplateNode> root = parser.Parse(entry.document, nullptr, nodeError);
      Impl::Entry& again = impl_->templates[key];
      if (!root) {
        again.error = nodeError;
      } else if (!parser.Check(*root, *root, nodeError)) {
        again.error = nodeError;
      } else {
        again.root = std::move(root);
      }
    }
  }
  Impl::Entry& done = impl_->templates[key];
  // Reached on success and failure alike. A flag left set would make later requests report that
  // the template contains itself.
  done.loading = false;
  if (!done.error.empty()) {
    done.root.reset();
    log::Error("[TemplateLibrary] Load - " + done.error);
  }
  error = done.error;
  return done.root.get();
}

bool TemplateLibrary::Load(std::string_view name) {
  std::string error;
  const bool ok = FindParsed(name, error) != nullptr;
  lastError_ = ok ? std::string() : error;
  return ok;
}

bool TemplateLibrary::AddFromText(std::string name, std::string_view jsonText) {
  // The old entry has to go before Load, or FindParsed would return the earlier tree and never
  // look at the new text. Inline controllers are dropped too, because their keys point into parsed
  // documents.
  impl_->templates.erase(name);
  impl_->inlineControllers.clear();
  impl_->texts[name] = std::string(jsonText);
  return Load(name);
}

namespace {

// A component whose field values are still to be applied. `comp` and `file` point into cached
// nodes, so the list is only good while those cache entries stay in place.
struct Pending {
  Component* component;
  const TemplateNode::Comp* comp;
  Element* scopeRoot;
  const std::string* file;
  Element* self = nullptr;  // where relative references start; null: the component's element
};

// Creates one element with all its layers and children, and queues field values in `pending`
// without applying them. On failure it sets `error` and still returns the element, so the caller
// has a root to destroy.
Element* Build(const TemplateNode& node, Element* parent, Element* scopeRoot, bool top, std::vector<Pending>& pending,
               TemplateLibrary& library, std::string& error) {
  Element* e = nullptr;
  if (parent) {
    e = parent->CreateChild(node.EffectiveName());
  } else {
    e = Engine::Current()->CreateElement(node.EffectiveName());
  }
  // Only the root of the instance is switched off. That keeps the whole subtree inactive while it
  // is incomplete; Instantiate switches it on at the end.
  if (top) e->SetActive(false);
  RectTransform* rect = RectOf(e);
  if (!scopeRoot) scopeRoot = e;

  std::vector<const TemplateNode*> layers;  // innermost inserted template first
  // For an element that inserts B, whose root inserts C, the layers are C, B, element. Rects and
  // tags are applied in that order, so the element's own values come last and replace the inner
  // ones.
  for (const TemplateNode* n = &node; n; n = n->nested) layers.insert(layers.begin(), n);
  for (const TemplateNode* layer : layers) {
    if (layer->rect) {
      TemplateContext ctx(library, layer->file, e, e);
      ctx.pathSegments() = SplitPath(layer->jsonPath);
      ctx.pathSegments().push_back("rect");
      if (!RectValues(layer->rect, rect, ctx)) {
        error = ctx.error();
        return e;
      }
    }
    if (layer->hasTag) e->SetTag(layer->tag);
  }
  for (const TemplateNode* layer : layers) {
    // Components of an inserted template refer within it; the ones added
    // next to {"template": ...} refer within the outer template.
    Element* scope = layer == &node ? scopeRoot : e;
    for (const TemplateNode::Comp& comp : layer->components) {
      Component* c = comp.type->create(e);
      if (!comp.enabled) c->SetEnabled(false);
      pending.push_back({c, &comp, scope, &layer->file});
    }
  }
  // Children: each layer's in order, within that layer's scope.
  for (const TemplateNode* layer : layers) {
    Element* scope = layer == &node ? scopeRoot : e;
    for (const auto& child : layer->children) {
      Element* c = Build(*child, e, scope, false, pending, library, error);
      // The returned pointer is not null on failure, so the error text is the signal to stop.
      if (!error.empty()) return e;
      if (!child->EffectiveActive()) c->SetActive(false);
    }
  }
  // Overrides after everything of the inserted templates, innermost first,
  // so the outermost file has the last word.
  for (const TemplateNode* layer : layers) {
    Element* scope = layer == &node ? scopeRoot : e;
    for (const TemplateNode::Override& o : layer->overrides) {
      Element* target = o.path.empty() ? e : e->FindPath(o.path);
      Component* c = target ? o.comp.type->find(target) : nullptr;
      if (!c) {
        error = layer->file + ": " + o.comp.jsonPath + ": nothing to override";
        return e;
      }
      // The override sets fields on a component that may sit deeper in the tree, but relative
      // references in it start at `e`, the instance, as they do in Check.
      pending.push_back({c, &o.comp, scope, &layer->file, e});
    }
  }
  return e;
}

}  // namespace

// The steps depend on their order: build inactive, apply values, notify, activate. A failure in
// the first two destroys the tree, so the caller gets a complete instance or null with lastError_
// set.
Element* TemplateLibrary::Instantiate(std::string_view name, Element* parent) {
  std::string error;
  const TemplateNode* node = FindParsed(name, error);
  if (!node) {
    lastError_ = error;
    log::Error("[TemplateLibrary] Instantiate - " + std::string(name) + " is not available: " + error);
    return nullptr;
  }
  // Build creates a parentless element through Engine::Current() without testing it, so the test
  // has to come first.
  if (!Engine::Current()) {
    lastError_ = "no engine";
    log::Error("[TemplateLibrary] Instantiate - " + std::string(name) + ": no engine");
    return nullptr;
  }
  std::vector<Pending> pending;
  Element* root = Build(*node, parent, nullptr, true, pending, *this, error);
  if (error.empty()) {
    // Values are applied in queue order, and Build queues an element's overrides after the
    // components they change. If a component sets a field to 1 and an override sets it to 2, the
    // result is 2.
    for (const Pending& p : pending) {
      for (const auto& [key, value] : p.comp->json->Children()) {
        if (key == "type" || key == "enabled" || key.starts_with('_')) continue;
        const FieldSpec& spec = p.comp->type->fields.at(key);
        TemplateContext ctx(*this, *p.file, p.self ? p.self : p.component->element(), p.scopeRoot);
        ctx.pathSegments() = SplitPath(p.comp->jsonPath);
        ctx.pathSegments().push_back(key);
        if (!spec.apply(*p.component, value, ctx)) {
          // A field may refuse a value without giving a message; the fallback still names the
          // file, the component and the key.
          error = ctx.error().empty() ? *p.file + ": " + p.comp->jsonPath + "/" + key + ": not applied" : ctx.error();
          break;
        }
      }
      if (!error.empty()) break;
    }
  }
  if (!error.empty()) {
    lastError_ = error;
    log::Error("[TemplateLibrary] Instantiate - " + error);
    Element::Destroy(root);
    return nullptr;
  }
  // A separate pass, so each OnTemplateLoaded sees the fields of the whole tree already set. The
  // root is still inactive at this point.
  for (const Pending& p : pending) {
    if (auto* loaded = dynamic_cast<ITemplateLoaded*>(p.component)) loaded->OnTemplateLoaded();
  }
  if (node->EffectiveActive()) root->SetActive(true);
  lastError_.clear();
  return root;
}

// Destroys the instance after reporting, so the caller must not use `root` afterwards.
void TemplateLibrary::ReportMissingRoot(std::string_view name, const std::string& type, Element* root) {
  lastError_ = "the root of " + std::string(name) + " has no " + type;
  log::Error("[TemplateLibrary] Instantiate - " + lastError_);
  Element::Destroy(root);
}

AnimatorControllerPtr TemplateLibrary::LoadController(std::string_view name, std::string& error) {
  const std::string key(name);
  // Successes and failures are kept in separate maps until Clear, so a missing file is read and
  // parsed no more than once. A hit here leaves `error` untouched.
  if (auto it = impl_->controllers.find(key); it != impl_->controllers.end()) return it->second;
  if (auto it = impl_->controllerErrors.find(key); it != impl_->controllerErrors.end()) {
    error = it->second;
    return nullptr;
  }
  const std::string file = settings_.animatorsFolder + "/" + key + ".json";
  AnimatorControllerPtr controller;
  std::string text;
  if (!SafeRelativePath(name)) {
    error = "no animation controller '" + key + "' (not a valid name)";
  } else if (!ReadFile((std::filesystem::path(assetsFolder_) / file).string(), text)) {
    error = "no animation controller '" + key + "' (" + file + " cannot be read)";
  } else {
    std::string parseError;
    JSONPtr doc = ParseDocument(text, parseError);
    if (!doc) {
      error = file + ": " + parseError;
    } else {
      controller = AnimatorController::FromJson(doc, key, parseError);
      if (!controller) error = file + ": " + parseError;
    }
  }
  if (controller) {
    impl_->controllers[key] = controller;
  } else {
    impl_->controllerErrors[key] = error;
  }
  return controller;
}

AnimatorControllerPtr TemplateLibrary::LoadInlineController(const LightJSON::JSONPtr& json, const std::string& file,
                                                            std::string& error) {
  // A null json gives null without an error text. Failures are not cached here, so a bad inline
  // controller is parsed again on each call.
  if (!json) return nullptr;
  if (auto it = impl_->inlineControllers.find(json.get()); it != impl_->inlineControllers.end()) return it->second;
  AnimatorControllerPtr controller = AnimatorController::FromJson(json, file + " (inline)", error);
  // Keyed by the node of a cached template, which lives as long as the
  // cache entry (Clear drops both).
  if (controller) impl_->inlineControllers[json.get()] = controller;
  return controller;
}

TexturePtr TemplateLibrary::LoadTexture(std::string_view path, std::string& error) {
  const std::string key(path);
  // Only loaded pictures are cached; after a failure the next call tries the file again. The path
  // carries its own extension, unlike template and controller names, which get ".json" appended.
  if (auto it = impl_->textures.find(key); it != impl_->textures.end()) return it->second;
  if (!SafeRelativePath(path)) {
    error = "picture path '" + key + "' must stay inside the assets folder";
    return nullptr;
  }
  RgbaImage image;
  if (!ReadImageFile((std::filesystem::path(assetsFolder_) / key).string(), image, error)) return nullptr;
  TexturePtr texture = Texture::FromRgba(image.width, image.height, std::move(image.pixels), key);
  impl_->textures[key] = texture;
  return texture;
}

}  // namespace kx::ui
