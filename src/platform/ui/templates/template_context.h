// What a field reader knows while a template is checked (at load) or
// applied (at instantiation): the file and JSON path being read (for
// messages), the elements it may refer to, and the library for pictures,
// animation controllers and other templates.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "platform/engine/element.h"
#include "platform/engine/type_name.h"

namespace kx::ui {

class TemplateLibrary;
struct TemplateNode;
struct ComponentType;

class TemplateContext {
 public:
  // Check mode: `node` is the parsed node holding the field.
  TemplateContext(TemplateLibrary& library, std::string file, const TemplateNode* node, const TemplateNode* root);
  // Apply mode: `self` holds the component, `root` is the template's root.
  TemplateContext(TemplateLibrary& library, std::string file, Element* self, Element* root);

  TemplateLibrary& library() const { return library_; }
  bool checking() const { return self_ == nullptr; }
  const std::string& file() const { return file_; }
  // "/children/0/components/1/speed".
  std::string jsonPath() const;
  Element* self() const { return self_; }
  Element* root() const { return root_; }

  // Records the first failure as "<file>: <json path>: <message>". Returns
  // false so readers can `return ctx.Fail(...)`.
  bool Fail(const std::string& message);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Adds a segment to the JSON path while it lives.
  class PathScope {
   public:
    PathScope(TemplateContext& ctx, std::string segment) : ctx_(ctx) { ctx_.path_.push_back(std::move(segment)); }
    ~PathScope() { ctx_.path_.pop_back(); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

   private:
    TemplateContext& ctx_;
  };

  // A path value ("Title/Label", "/Header", "..", "" = self): the element
  // (apply mode; null after Fail) or whether it exists (check mode).
  Element* ResolvePath(const LightJSON::JSONPtr& json);
  bool CheckPath(const LightJSON::JSONPtr& json);
  // Check mode: the path exists and, when `accepts` is given, the element
  // there has a component type it accepts (`typeName` for the message).
  bool CheckRef(const LightJSON::JSONPtr& json, const std::function<bool(const ComponentType&)>& accepts,
                const std::string& typeName);

  template <class T>
  std::string TypeNameOf() const {
    return ReadableTypeName<T>();
  }

  // Used by the library while it walks a template.
  void SetSelf(Element* self) { self_ = self; }
  void SetNode(const TemplateNode* node) { node_ = node; }
  void SetRoots(Element* root, const TemplateNode* rootNode) {
    root_ = root;
    rootNode_ = rootNode;
  }
  void SetFile(std::string file) { file_ = std::move(file); }
  std::vector<std::string>& pathSegments() { return path_; }

 private:
  bool PathText(const LightJSON::JSONPtr& json, std::string& out);
  const TemplateNode* FindNode(const LightJSON::JSONPtr& json);

  TemplateLibrary& library_;
  std::string file_;
  const TemplateNode* node_ = nullptr;
  const TemplateNode* rootNode_ = nullptr;
  Element* self_ = nullptr;
  Element* root_ = nullptr;
  std::vector<std::string> path_;
  std::string error_;
};

}  // namespace kx::ui
