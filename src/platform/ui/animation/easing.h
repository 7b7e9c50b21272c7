// Easing curves: t in [0, 1] to progress (0 at the start, 1 at the end; back
// and elastic overshoot in between).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::ui {

enum class Ease : int32_t {
  Linear = 0,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

float Evaluate(Ease ease, float t);

// "linear", "quadIn", "quadOut", "quadInOut", ... (also "inQuad", "outQuad",
// "inOutQuad" and any letter case). Nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);
const char* EaseName(Ease ease);
// Every curve with its name, for template fields.
std::vector<std::pair<std::string, Ease>> EaseNames();

}  // namespace kx::ui
