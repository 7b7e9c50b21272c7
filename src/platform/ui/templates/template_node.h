// The parsed form of a template file (internal to the template library).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "json/json.h"
#include "platform/ui/templates/component_registry.h"

namespace kx::ui {

struct TemplateNode {
  struct Comp {
    const ComponentType* type = nullptr;
    LightJSON::JSONPtr json;
    std::string jsonPath;
    bool enabled = true;
  };

  std::string file;      // as shown in messages ("layouts/panel.json")
  std::string jsonPath;  // of this element in its file
  std::string name;      // empty on a template instance without a new name
  bool hasActive = false;
  bool active = true;
  bool hasTag = false;
  std::string tag;
  LightJSON::JSONPtr rect;
  std::vector<Comp> components;
  std::vector<std::unique_ptr<TemplateNode>> children;
  const TemplateNode* parent = nullptr;
  // A {"template": ...} element: the inserted template's root.
  const TemplateNode* nested = nullptr;
  std::string nestedName;
  // Field values changed on components of the inserted template.
  struct Override {
    std::string path;  // below this element; empty = itself
    Comp comp;         // comp.json holds the fields
  };
  std::vector<Override> overrides;

  const std::string& EffectiveName() const;
  bool EffectiveActive() const;
  // The inserted template's children first, then the ones added here.
  std::vector<const TemplateNode*> EffectiveChildren() const;
};

}  // namespace kx::ui
