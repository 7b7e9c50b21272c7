#include "platform/ui/gallery/settle.h"

#include <cmath>
#include <cstdio>

#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/animation/tween.h"
#include "platform/ui/widgets/graphic.h"

namespace kx::ui {

std::vector<std::string> MovingParts(const Element* root) {
  std::vector<std::string> moving;
  if (!root) return moving;
  if (const size_t tweens = Tween::RunningBelow(root)) {
    moving.push_back(std::to_string(tweens) + (tweens == 1 ? " tween" : " tweens"));
  }
  for (const Graphic* graphic : root->GetComponentsInChildren<Graphic>()) {
    if (graphic->isFadingTint()) moving.push_back("tint fade of " + graphic->element()->Path());
  }
  for (const Animator* animator : root->GetComponentsInChildren<Animator>()) {
    if (animator->isAtRest()) continue;
    moving.push_back("Animator on " + animator->element()->Path() + " in state " + animator->currentStateName());
  }
  return moving;
}

bool StepUntilSettled(HeadlessDriver& driver, const Element* root, const std::string& what,
                      const SettleLimits& limits) {
  for (int i = 0; i < limits.minFrames; ++i) {
    if (!driver.Step()) return false;
  }
  // Counted in frames: a paused time scale must not stretch the bound.
  const double frame = driver.frameSeconds();
  const long maxFrames = frame > 0 ? static_cast<long>(std::ceil(limits.maxSeconds / frame)) : 0;
  std::vector<std::string> moving = MovingParts(root);
  // A layer may start its next animation a frame after the last one ended
  // (a popup waits for the previous one's fade-out), so stillness must last.
  int still = moving.empty() ? 1 : 0;
  for (long i = 0; still < limits.stillFrames && i < maxFrames; ++i) {
    if (!driver.Step()) return false;
    moving = MovingParts(root);
    still = moving.empty() ? still + 1 : 0;
  }
  if (moving.empty()) return true;
  std::string list;
  for (const std::string& part : moving) list += (list.empty() ? "" : "; ") + part;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", limits.maxSeconds);
  log::Warning("[Gallery] " + what + " - still animating after " + seconds + " s, pictured as it is: " + list);
  return false;
}

}  // namespace kx::ui
