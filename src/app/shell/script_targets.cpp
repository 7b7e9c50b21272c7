/*
 * Turns the target text of a script step into an element and a screen point, and describes what is
 * shown. FindTarget parses the text into a Spec, gathers matching elements from the search roots
 * in order, and runs Check on each until one has no problem. DescribeShown and IsScreenShown start
 * from the display layers instead and ask each one's screen chain what it shows. Nothing is kept
 * between calls, so an answer holds only for the moment of asking, and a caller that wants to wait
 * has to ask again.
 */
#include "app/shell/script_targets.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/shell/app_event_watcher.h"
#include "platform/engine/engine.h"
#include "platform/ui/input/raycaster.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/popup_manager.h"
#include "ui/transition_manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx::shell {
namespace {

constexpr std::string_view kTextPrefix = "text:";
constexpr size_t kMaxListedControls = 12;

enum class Kind { Name, Path, Text };

// For Text, `value` is the target without its prefix; otherwise it is the whole target. A Path is
// matched by `segments` and uses `value` only in messages.
struct Spec {
  Kind kind = Kind::Name;
  std::string value;
  std::vector<std::string> segments;  // Path
};

Spec ParseSpec(const std::string& target) {
  Spec spec;
  // Tested before the slash, so a shown text that contains "/" is not taken for a path.
  if (target.rfind(kTextPrefix, 0) == 0) {
    spec.kind = Kind::Text;
    spec.value = target.substr(kTextPrefix.size());
    return spec;
  }
  spec.value = target;
  if (target.find('/') == std::string::npos) return spec;
  spec.kind = Kind::Path;
  size_t start = 0;
  // "A/.../b" gives "A", "..." and "b"; empty pieces are dropped, so "A//b" equals "A/b". With no
  // slash left the end of the text stands in for it, which puts `start` past the size and ends the
  // loop.
  while (start <= target.size()) {
    const size_t slash = std::min(target.find('/', start), target.size());
    if (slash > start) spec.segments.push_back(target.substr(start, slash - start));
    start = slash + 1;
  }
  return spec;
}

// Whether the names from `element` up match `segments` read from the end,
// "..." taking any number of levels.
bool PathEndsWith(const Element* element, const std::vector<std::string>& segments, size_t count) {
  if (count == 0) return true;
  const std::string& last = segments[count - 1];
  if (last == "...") {
    // Starts at `element` itself, so "..." may also stand for no level at all. With "A/.../b", a
    // "b" whose parent is X under "A" tries X, then "A", and matches there.
    for (const Element* e = element; e; e = e->parent()) {
      if (PathEndsWith(e, segments, count - 1)) return true;
    }
    return PathEndsWith(nullptr, segments, count - 1);
  }
  if (!element || element->name() != last) return false;
  // The first segment need not be a root: once it has matched, whatever lies above is ignored.
  return count == 1 || PathEndsWith(element->parent(), segments, count - 1);
}

bool Matches(const Spec& spec, const Element* element) {
  switch (spec.kind) {
    case Kind::Name:
      return element->name() == spec.value;
    case Kind::Path:
      return PathEndsWith(element, spec.segments, spec.segments.size());
    case Kind::Text: {
      const auto* text = element->GetComponent<ui::Text>();
      return text && text->shownText().text == spec.value;
    }
  }
  return false;
}

// Parents come before their children, which decides who wins among equal names. Hidden elements
// are collected too and left to Check, but one being destroyed is dropped with its whole subtree.
void Collect(const Spec& spec, Element* element, std::vector<Element*>& out) {
  if (element->IsDestroying()) return;
  if (Matches(spec, element)) out.push_back(element);
  for (Element* child : element->children()) Collect(spec, child, out);
}

// The display layers' elements, top first.
std::vector<UiLayer*> LayersTopFirst() {
  std::vector<UiLayer*> layers;
  if (UiManager* ui = UiManager::Instance) {
    // The decrement happens inside the test, so the unsigned index runs 3, 2, 1, 0 without
    // wrapping.
    for (size_t i = 4; i-- > 0;) {
      if (UiLayer* layer = ui->layer(i)) layers.push_back(layer);
    }
  }
  return layers;
}

// Searched in order: the layers top first, then every root.
std::vector<Element*> SearchRoots() {
  std::vector<Element*> roots;
  for (UiLayer* layer : LayersTopFirst()) roots.push_back(layer->element());
  if (Engine* engine = Engine::Current()) {
    for (Element* root : engine->roots()) roots.push_back(root);
  }
  return roots;
}

bool IsSelfOrAncestor(const Element* ancestor, const Element* element) {
  for (const Element* e = element; e; e = e->parent()) {
    if (e == ancestor) return true;
  }
  return false;
}

// Groups multiply up the tree: 0.5 inside 0.5 gives 0.25, and a single zero above hides everything
// below it.
float Opacity(const Element* element) {
  float alpha = 1;
  for (const Element* e = element; e; e = e->parent()) {
    if (const auto* group = e->GetComponent<ui::CanvasGroup>()) alpha *= group->alpha;
  }
  return alpha;
}

// Why `element` cannot be used, or empty; `point` gets its centre.
std::string Check(Element* element, bool needsReach, ui::Vector2& point) {
  if (!element->ActiveInHierarchy() || Opacity(element) <= 0) return "hidden";
  ui::RectTransform* rect = ui::RectOf(element);
  if (!rect) return "not on the screen";
  const ui::Rect r = rect->worldRect();
  // The rectangle is clipped to the screen before its centre is taken, so a half-slid element is
  // touched on its visible part: x from -100 to 300 gives 150, not 100.
  const float x0 = std::max(r.xMin(), 0.0f);
  const float y0 = std::max(r.yMin(), 0.0f);
  const float x1 = std::min(r.xMax(), static_cast<float>(ui::Screen::width()));
  const float y1 = std::min(r.yMax(), static_cast<float>(ui::Screen::height()));
  if (x1 <= x0 || y1 <= y0) return "outside the screen";
  point = {(x0 + x1) / 2, (y0 + y1) / 2};
  if (!needsReach) return {};
  Element* hit = ui::Raycaster::ElementAt(point);
  if (!hit) return "not touchable (nothing at its centre takes a touch)";
  // Both directions count: the hit may be a part inside the target, or the control around a target
  // that is only its label.
  if (!IsSelfOrAncestor(element, hit) && !IsSelfOrAncestor(hit, element)) return "covered by " + hit->Path();
  if (!ui::CanvasGroup::AllowsInteraction(hit)) return "not interactable";
  // Climbs from the hit rather than the target, so a switched-off control around either one blocks
  // the touch. Selectables that are disabled as components are passed over.
  for (Element* e = hit; e; e = e->parent()) {
    const auto* selectable = e->GetComponent<ui::Selectable>();
    if (selectable && selectable->enabled() && !selectable->IsInteractable()) return "not interactable";
  }
  return {};
}

std::string Describe(const Spec& spec) {
  switch (spec.kind) {
    case Kind::Name: return "named " + spec.value;
    case Kind::Path: return "at " + spec.value;
    case Kind::Text: return "showing \"" + spec.value + "\"";
  }
  return spec.value;
}

// The screen a layer shows now (none while the content layer swaps).
UiScreen* ShownOn(UiLayer* layer) {
  IScreenChain* chain = layer->screenChain();
  if (auto* transitions = dynamic_cast<TransitionManager*>(chain)) {
    return transitions->waitingScreen() ? nullptr : transitions->CurrentScreen();
  }
  if (auto* popups = dynamic_cast<PopupManager*>(chain)) return popups->shownScreen();
  return chain ? chain->CurrentScreen() : nullptr;
}

void CollectControls(Element* element, std::vector<std::string>& names) {
  // The limit is tested on entry and an element adds at most one name, so the list cannot exceed
  // kMaxListedControls.
  if (!element->ActiveInHierarchy() || element->IsDestroying() || names.size() >= kMaxListedControls) return;
  if (const auto* selectable = element->GetComponent<ui::Selectable>(); selectable && selectable->enabled()) {
    ui::Vector2 point;
    if (Check(element, true, point).empty()) names.push_back(element->name());
  }
  for (Element* child : element->children()) CollectControls(child, names);
}

}  // namespace

TargetHit FindTarget(const std::string& target, bool needsReach) {
  const Spec spec = ParseSpec(target);
  TargetHit result;
  std::vector<Element*> candidates;
  for (Element* root : SearchRoots()) Collect(spec, root, candidates);
  std::string firstProblem;
  Element* firstVisible = nullptr;
  for (Element* candidate : candidates) {
    ui::Vector2 point;
    const std::string problem = Check(candidate, needsReach, point);
    if (problem.empty()) {
      result.element = candidate;
      result.point = point;
      return result;
    }
    // A visible one that cannot be reached says more than a hidden one.
    if (problem != "hidden" && !firstVisible) {
      firstVisible = candidate;
      firstProblem = problem;
    }
  }
  if (firstVisible) {
    result.error = target + " is " + firstProblem;
  } else {
    result.error = "no visible element " + Describe(spec);
  }
  return result;
}

std::string DescribeShown() {
  std::string out;
  for (UiLayer* layer : LayersTopFirst()) {
    UiScreen* screen = ShownOn(layer);
    if (!screen) continue;
    std::vector<std::string> controls;
    CollectControls(layer->element(), controls);
    if (!out.empty()) out += "; ";
    out += layer->element()->name() + ": " + ScreenName(screen) + " [";
    for (size_t i = 0; i < controls.size(); ++i) out += (i ? ", " : "") + controls[i];
    out += "]";
  }
  return out.empty() ? "no screen" : out;
}

bool IsScreenShown(const std::string& name) {
  for (UiLayer* layer : LayersTopFirst()) {
    if (UiScreen* screen = ShownOn(layer); screen && ScreenName(screen) == name) return true;
  }
  return false;
}

}  // namespace kx::shell
