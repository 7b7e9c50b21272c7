// ComponentRegistry: the component types that templates may name, each with
// a factory and the fields a template may set. Every subsystem registers its
// own types once at start-up (before loading templates):
//
//   void RegisterConsoleScreenComponents(ui::ComponentRegistry& registry) {
//     registry.Register<SimpleButton>("SimpleButton")
//         .Field("IsBack", &SimpleButton::IsBack)
//         .Field("IsShortcut", &SimpleButton::IsShortcut)
//         .Ref("Text", &SimpleButton::Text);        // WeakRef<ui::Text>
//     registry.Register<PauseSlider>("PauseSlider")
//         .Field("percentageCompletionToPause", &PauseSlider::percentageCompletionToPause)
//         .Enum("tweenPauseType", &PauseSlider::tweenPauseType, ui::EaseNames())
//         .Ref("toggleToMove", &PauseSlider::toggleToMove);  // WeakRef<ui::RectTransform>
//   }
//   RegisterConsoleScreenComponents(ui::ComponentRegistry::Default());
//
// Field types read from JSON: bool, int, float, double, std::string,
// int-valued enums (Enum with names, or Field taking the number), Color
// ("#rrggbb[aa]" or a palette name), Vector2 ([x, y]), Edges ([l, b, r, t]
// or one number), JSONPtr (any value, kept as it is), std::vector of
// strings / floats / ints, SpritePtr, TexturePtr, AnimatorControllerPtr and
// TemplateName (a template that must exist). Refs name an element by path
// (relative to the component's element; "/" starts at the template's root,
// ".." goes up) and take the element itself (WeakRef<Element>) or its
// component of the member's type. Refs (a list) take an array of paths.
// Setter binds a member function instead of a field, for components whose
// values have side effects. Custom takes the JSON value and the context.
//
// A template naming an unregistered type or field, or giving a value of the
// wrong kind, fails when it is loaded (TemplateLibrary) with the file and the
// JSON path in the message.
//
// Threading: register before the frame loop starts; lookups are read-only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/animation/animator_controller.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_context.h"
#include "platform/ui/render/texture.h"

namespace kx::ui {

// A field naming another template (an item template, an overlay).
struct TemplateName {
  std::string name;
  bool empty() const { return name.empty(); }
};

template <class E>
using EnumNames = std::vector<std::pair<std::string, E>>;

// Reading one JSON value into a T; false after ctx.Fail(...). The overloads
// are the supported field types.
bool ReadValue(const LightJSON::JSONPtr& json, bool& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, int& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, float& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, double& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, std::string& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, Color& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, Vector2& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, Edges& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, Rect& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, LightJSON::JSONPtr& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, std::vector<std::string>& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, std::vector<float>& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, std::vector<int>& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, std::vector<Vector2>& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, SpritePtr& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, TexturePtr& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, AnimatorControllerPtr& out, TemplateContext& ctx);
bool ReadValue(const LightJSON::JSONPtr& json, TemplateName& out, TemplateContext& ctx);
template <class E>
  requires std::is_enum_v<E>
bool ReadValue(const LightJSON::JSONPtr& json, E& out, TemplateContext& ctx) {
  int value = 0;
  if (!ReadValue(json, value, ctx)) return false;
  out = static_cast<E>(value);
  return true;
}
// An enum by name (any letter case) or by number.
bool ReadEnumIndex(const LightJSON::JSONPtr& json, const std::vector<std::pair<std::string, int>>& names, int& out,
                   TemplateContext& ctx);

struct FieldSpec {
  // Reads the value into the component (at instantiation; refs resolved).
  std::function<bool(Component&, const LightJSON::JSONPtr&, TemplateContext&)> apply;
  // Checks the value at load without a component (ctx has no elements;
  // refs are checked against the template's tree).
  std::function<bool(const LightJSON::JSONPtr&, TemplateContext&)> check;
  bool isRef = false;
};

struct ComponentType {
  std::string name;
  std::function<Component*(Element*)> create;
  // Throws a null pointer of the registered class: catching it as T* tells
  // whether the class is a T without an instance (references are checked
  // when a template loads).
  void (*throwPointer)() = nullptr;
  // The component of this type on an element, if any (for refs by type).
  std::function<Component*(Element*)> find;
  std::map<std::string, FieldSpec, std::less<>> fields;
};

template <class C>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

  // Members of C or of a base class of C.
  template <class T, class B>
    requires std::is_base_of_v<B, C>
  ComponentTypeBuilder& Field(std::string name, T B::*member) {
    FieldSpec spec;
    spec.apply = [member](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      return ReadValue(json, static_cast<C&>(c).*member, ctx);
    };
    spec.check = [](const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      T scratch{};
      return ReadValue(json, scratch, ctx);
    };
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

  // A value handed to a member function (void Set(T) or void Set(const T&)).
  template <class T, class B>
    requires std::is_base_of_v<B, C>
  ComponentTypeBuilder& Setter(std::string name, void (B::*setter)(T)) {
    using V = std::remove_cvref_t<T>;
    FieldSpec spec;
    spec.apply = [setter](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      V value{};
      if (!ReadValue(json, value, ctx)) return false;
      (static_cast<C&>(c).*setter)(std::move(value));
      return true;
    };
    spec.check = [](const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      V scratch{};
      return ReadValue(json, scratch, ctx);
    };
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

  template <class E, class B>
    requires std::is_base_of_v<B, C>
  ComponentTypeBuilder& Enum(std::string name, E B::*member, const EnumNames<E>& names) {
    auto table = std::make_shared<std::vector<std::pair<std::string, int>>>();
    for (const auto& [n, v] : names) table->emplace_back(n, static_cast<int>(v));
    FieldSpec spec;
    spec.apply = [member, table](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      int value = 0;
      if (!ReadEnumIndex(json, *table, value, ctx)) return false;
      static_cast<C&>(c).*member = static_cast<E>(value);
      return true;
    };
    spec.check = [table](const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      int value = 0;
      return ReadEnumIndex(json, *table, value, ctx);
    };
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

  template <class T, class B>
    requires std::is_base_of_v<B, C>
  ComponentTypeBuilder& Ref(std::string name, WeakRef<T> B::*member) {
    FieldSpec spec;
    spec.isRef = true;
    spec.apply = [member](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      T* target = nullptr;
      if (!ResolveRef(json, target, ctx)) return false;
      static_cast<C&>(c).*member = WeakRef<T>(target);
      return true;
    };
    spec.check = [](const LightJSON::JSONPtr& json, TemplateContext& ctx) { return CheckRef<T>(json, ctx); };
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

  template <class T, class B>
    requires std::is_base_of_v<B, C>
  ComponentTypeBuilder& Refs(std::string name, std::vector<WeakRef<T>> B::*member) {
    FieldSpec spec;
    spec.isRef = true;
    spec.apply = [member](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      std::vector<WeakRef<T>> out;
      if (!json || !json->IsArray()) return ctx.Fail("expected an array of element paths");
      for (size_t i = 0; i < json->Elements().size(); ++i) {
        TemplateContext::PathScope scope(ctx, std::to_string(i));
        T* target = nullptr;
        if (!ResolveRef(json->Elements()[i], target, ctx)) return false;
        out.emplace_back(target);
      }
      static_cast<C&>(c).*member = std::move(out);
      return true;
    };
    spec.check = [](const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      if (!json || !json->IsArray()) return ctx.Fail("expected an array of element paths");
      for (size_t i = 0; i < json->Elements().size(); ++i) {
        TemplateContext::PathScope scope(ctx, std::to_string(i));
        if (!CheckRef<T>(json->Elements()[i], ctx)) return false;
      }
      return true;
    };
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

  // Anything else: `apply` reads the value into the component (returning
  // false after ctx.Fail); `check` (optional) validates it at load.
  ComponentTypeBuilder& Custom(std::string name,
                               std::function<bool(C&, const LightJSON::JSONPtr&, TemplateContext&)> apply,
                               std::function<bool(const LightJSON::JSONPtr&, TemplateContext&)> check = nullptr) {
    FieldSpec spec;
    spec.apply = [apply = std::move(apply)](Component& c, const LightJSON::JSONPtr& json, TemplateContext& ctx) {
      return apply(static_cast<C&>(c), json, ctx);
    };
    spec.check = std::move(check);
    type_.fields[std::move(name)] = std::move(spec);
    return *this;
  }

 private:
  template <class T>
  static bool CheckRef(const LightJSON::JSONPtr& json, TemplateContext& ctx) {
    // Every element has its RectTransform; other components must be there.
    if constexpr (std::is_same_v<T, Element> || std::is_same_v<T, RectTransform>) {
      return ctx.CheckRef(json, nullptr, {});
    } else {
      return ctx.CheckRef(
          json,
          [](const ComponentType& type) {
            try {
              type.throwPointer();
            } catch (T*) {
              return true;
            } catch (...) {
            }
            return false;
          },
          ctx.TypeNameOf<T>());
    }
  }

  template <class T>
  static bool ResolveRef(const LightJSON::JSONPtr& json, T*& out, TemplateContext& ctx) {
    Element* element = ctx.ResolvePath(json);
    if (!element) return false;
    if constexpr (std::is_same_v<T, Element>) {
      out = element;
      return true;
    } else {
      out = element->GetComponent<T>();
      if (!out) return ctx.Fail("element '" + element->name() + "' has no " + ctx.TypeNameOf<T>());
      return true;
    }
  }

  ComponentType& type_;
};

class ComponentRegistry {
 public:
  ComponentRegistry() = default;
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // Registering a name again replaces the earlier type.
  template <class C>
  ComponentTypeBuilder<C> Register(std::string name) {
    static_assert(std::is_base_of_v<Component, C>, "templates create components");
    auto type = std::make_unique<ComponentType>();
    type->name = name;
    type->create = [](Element* element) -> Component* { return element->AddComponent<C>(); };
    type->find = [](Element* element) -> Component* { return element->GetComponent<C>(); };
    type->throwPointer = [] { throw static_cast<C*>(nullptr); };
    ComponentType& ref = *type;
    types_[std::move(name)] = std::move(type);
    return ComponentTypeBuilder<C>(ref);
  }

  const ComponentType* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

  // The registry of the default template library, with the interface's own
  // widgets (Image, Text, Button, Animator, ...) already registered.
  static ComponentRegistry& Default();

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> types_;
};

// Registers the interface's widgets (done for Default()).
void RegisterUiComponents(ComponentRegistry& registry);

// Components that want to act once their template values are all set (and
// before the instantiated tree is activated) implement this: Awake runs when
// the component is added, before the template sets its fields.
class ITemplateLoaded {
 public:
  virtual ~ITemplateLoaded() = default;
  virtual void OnTemplateLoaded() = 0;
};

}  // namespace kx::ui
