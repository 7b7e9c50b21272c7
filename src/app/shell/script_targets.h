// Finding what a script step points at, the way a player would: among what
// is on the glass now.
//
// A TARGET is
//   - a path of element names with "/" ("AppPopupLayer/.../okButton"; "..."
//     stands for any number of levels): the first element, from any root,
//     whose path ends so;
//   - text:"..." : an element whose text, as shown (in the current
//     language, tags removed), is exactly that;
//   - else an element name.
// The display layers are searched top first (application popups, waiting,
// game popups, content), then the rest of the scene; the first candidate
// that is visible and reachable wins. Visible: active, not faded out
// (CanvasGroup alpha), with an area on the screen. Reachable: the top-most
// touch target at its centre is the element itself, inside it or around it
// (a button under its label), and no switched-off control or CanvasGroup
// stands in the way.
//
// Frame thread only.
#pragma once

#include <string>

#include "platform/engine/element.h"
#include "platform/ui/layout/geometry.h"

namespace kx::shell {

struct TargetHit {
  Element* element = nullptr;
  // The centre of its rectangle, screen pixels, y up.
  ui::Vector2 point;
  // Why nothing was found (when element is null).
  std::string error;
};

// `needsReach`: the point must reach the element (taps, presses, drags);
// otherwise it only has to be visible (swipes land on whatever is there).
TargetHit FindTarget(const std::string& target, bool needsReach = true);

// What is shown, for failure lines: per layer, top first, its screen and
// the names of the controls one could tap, e.g.
//   AppPopupLayer: ControllerTutorial [IDidItBtn, CloseButton]; ContentLayer: LandingScreen [PlayBtn]
std::string DescribeShown();

// The name of the screen shown on any layer that is called `name`, for
// expect-screen: true when one is.
bool IsScreenShown(const std::string& name);

}  // namespace kx::shell
