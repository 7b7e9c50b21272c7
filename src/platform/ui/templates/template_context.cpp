/*
 * Follows the element paths written in templates, over parsed nodes when a template is checked and
 * over live elements when it is applied. FindNode and ResolvePath split a path the same way, then
 * walk it segment by segment from the root or from the current place. Fail stores the first
 * message, and CheckPath and CheckRef read that stored state as their result, so a context that
 * has failed once stays failed.
 */
#include "platform/ui/templates/template_context.h"

#include "platform/ui/templates/template_node.h"

namespace kx::ui {
namespace {

// Drops empty parts and ".", so "a//./b/" gives a and b, and "" gives nothing, which leaves the
// walk at its start. The views point into `path`, which must outlive them.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos <= path.size()) {
    const size_t cut = path.find('/', pos);
    const std::string_view s = path.substr(pos, cut == std::string_view::npos ? std::string_view::npos : cut - pos);
    if (!s.empty() && s != ".") out.push_back(s);
    if (cut == std::string_view::npos) break;
    pos = cut + 1;
  }
  return out;
}

}  // namespace

TemplateContext::TemplateContext(TemplateLibrary& library, std::string file, const TemplateNode* node,
                                 const TemplateNode* root)
    : library_(library), file_(std::move(file)), node_(node), rootNode_(root) {}

TemplateContext::TemplateContext(TemplateLibrary& library, std::string file, Element* self, Element* root)
    : library_(library), file_(std::move(file)), self_(self), root_(root) {}

std::string TemplateContext::jsonPath() const {
  std::string out;
  for (const std::string& s : path_) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool TemplateContext::Fail(const std::string& message) {
  // The path is put into the text now, because PathScope objects remove their segments as the
  // readers return.
  if (error_.empty()) error_ = file_ + ": " + jsonPath() + ": " + message;
  return false;
}

bool TemplateContext::PathText(const LightJSON::JSONPtr& json, std::string& out) {
  if (!json || !json->IsString()) return Fail("expected an element path (text)");
  out = json->StringValue();
  return true;
}

bool TemplateContext::CheckPath(const LightJSON::JSONPtr& json) {
  FindNode(json);
  return !failed();
}

bool TemplateContext::CheckRef(const LightJSON::JSONPtr& json,
                               const std::function<bool(const ComponentType&)>& accepts, const std::string& typeName) {
  const TemplateNode* node = FindNode(json);
  if (failed()) return false;
  // Without `accepts`, it is enough that the element exists.
  if (!node || !accepts) return true;
  // A node can carry a nested template, so a component declared anywhere along that chain
  // satisfies the reference.
  for (const TemplateNode* n = node; n; n = n->nested) {
    for (const TemplateNode::Comp& c : n->components) {
      if (accepts(*c.type)) return true;
    }
  }
  return Fail("element '" + node->EffectiveName() + "' has no " + typeName);
}

const TemplateNode* TemplateContext::FindNode(const LightJSON::JSONPtr& json) {
  std::string path;
  if (!PathText(json, path)) return nullptr;
  // With no node to search from, null is returned without an error, and the checks then accept any
  // text.
  if (!node_) return nullptr;
  std::vector<const TemplateNode*> stack;
  if (path.starts_with('/')) {
    stack.push_back(rootNode_);
  } else {
    // Builds the chain from the root down to the current node. For Title below the root it is
    // [root, Title]; "../Label" pops Title, then looks for Label among the root's children.
    for (const TemplateNode* n = node_; n; n = n->parent) {
      stack.insert(stack.begin(), n);
      if (n == rootNode_) break;
    }
  }
  for (std::string_view segment : Segments(path)) {
    if (segment == "..") {
      // The last entry is the root, which must stay so that stack.back() remains valid.
      if (stack.size() <= 1) {
        Fail("path '" + path + "' leaves the template");
        return nullptr;
      }
      stack.pop_back();
      continue;
    }
    const TemplateNode* found = nullptr;
    for (const TemplateNode* child : stack.back()->EffectiveChildren()) {
      if (child->EffectiveName() == segment) {
        found = child;
        break;
      }
    }
    if (!found) {
      Fail("no element '" + std::string(segment) + "' below '" + stack.back()->EffectiveName() + "' (path '" +
           path + "')");
      return nullptr;
    }
    stack.push_back(found);
  }
  return stack.back();
}

Element* TemplateContext::ResolvePath(const LightJSON::JSONPtr& json) {
  std::string path;
  if (!PathText(json, path)) return nullptr;
  Element* current = path.starts_with('/') ? root_ : self_;
  if (!current) {
    Fail("no element to start the path from");
    return nullptr;
  }
  for (std::string_view segment : Segments(path)) {
    if (segment == "..") {
      // Stops at the template's root even if that element has a parent in the live tree, matching
      // the limit applied in FindNode.
      if (current == root_ || !current->parent()) {
        Fail("path '" + path + "' leaves the template");
        return nullptr;
      }
      current = current->parent();
      continue;
    }
    Element* next = current->Find(segment);
    if (!next) {
      Fail("no element '" + std::string(segment) + "' below '" + current->name() + "' (path '" + path + "')");
      return nullptr;
    }
    current = next;
  }
  return current;
}

}  // namespace kx::ui
