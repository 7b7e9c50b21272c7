/*
 * Turns a time fraction into eased progress, and translates between curve values and their text
 * names. Evaluate depends on nothing but its two arguments: it clamps the time, then picks a
 * formula by curve, with the three bounce curves sharing OutBounce. The name functions read one
 * constant table, kNames, so lookup, reverse lookup and listing agree with each other. No state is
 * kept between calls.
 */
#include "platform/ui/animation/easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace kx::ui {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas, each shifted so that neighbours meet at 1. At t = 1/d the first gives 7.5625 /
// 7.5625 = 1, and the second gives 0.25 + 0.75 = 1. The constants depend on each other, so
// changing one opens a jump at a seam.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

struct Named {
  const char* name;
  Ease ease;
};

// A curve missing here still evaluates, but it cannot be found by name and EaseName reports it as
// "linear".
constexpr Named kNames[] = {
    {"linear", Ease::Linear},
    {"quadIn", Ease::InQuad},       {"quadOut", Ease::OutQuad},       {"quadInOut", Ease::InOutQuad},
    {"cubicIn", Ease::InCubic},     {"cubicOut", Ease::OutCubic},     {"cubicInOut", Ease::InOutCubic},
    {"quartIn", Ease::InQuart},     {"quartOut", Ease::OutQuart},     {"quartInOut", Ease::InOutQuart},
    {"sineIn", Ease::InSine},       {"sineOut", Ease::OutSine},       {"sineInOut", Ease::InOutSine},
    {"expoIn", Ease::InExpo},       {"expoOut", Ease::OutExpo},       {"expoInOut", Ease::InOutExpo},
    {"backIn", Ease::InBack},       {"backOut", Ease::OutBack},       {"backInOut", Ease::InOutBack},
    {"elasticIn", Ease::InElastic}, {"elasticOut", Ease::OutElastic}, {"elasticInOut", Ease::InOutElastic},
    {"bounceIn", Ease::InBounce},   {"bounceOut", Ease::OutBounce},   {"bounceInOut", Ease::InOutBounce},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The halves meet at 0.5: at t = 0.5 the first would give 2 * 0.25 = 0.5 and the second gives
    // 1 - 1 / 2 = 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    // The power never reaches zero (2^-10 is about 0.001 at t = 0), so the end point is returned
    // exactly.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InBack: {
      constexpr float c1 = 1.70158f;
      // Negative at first: t = 0.5 gives about 0.338 - 0.425 = -0.088. At t = 1 the terms leave
      // exactly the 1 of (c1 + 1) - c1, up to rounding.
      return (c1 + 1) * t * t * t - c1 * t * t;
    }
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f;
      return 1 + (c1 + 1) * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
    case Ease::InOutBack: {
      constexpr float c2 = 1.70158f * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    }
    case Ease::InElastic: {
      constexpr float c4 = 2 * kPi / 3;
      if (t == 0 || t == 1) return t;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    }
    case Ease::OutElastic: {
      constexpr float c4 = 2 * kPi / 3;
      // Without this the formula would end slightly off, at about 1.0005 for t = 1.
      if (t == 0 || t == 1) return t;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
    case Ease::InOutElastic: {
      constexpr float c5 = 2 * kPi / 4.5f;
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
    }
    // The ease-in form is OutBounce run backwards and turned upside down.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached for a value outside the enum, which then behaves as linear.
  return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
  const std::string wanted = Lower(name);
  for (const Named& n : kNames) {
    if (Lower(n.name) == wanted) return n.ease;
  }
  // "inQuad", "outQuad", "inOutQuad" (and "easeInQuad" ...).
  std::string rest = wanted;
  // The shortened text is not looked up as it is, but with its direction moved to the end:
  // "easeInQuad" resolves, "easeQuadIn" does not.
  if (rest.rfind("ease", 0) == 0) rest = rest.substr(4);
  for (const char* prefix : {"inout", "in", "out"}) {
    const std::string p = prefix;
    if (rest.rfind(p, 0) == 0 && rest.size() > p.size()) {
      // "inOutQuad" arrives as "inoutquad" and becomes "quadinout", which matches the lowered
      // "quadInOut". The size check above keeps a bare "in" from being flipped.
      const std::string flipped = rest.substr(p.size()) + p;
      for (const Named& n : kNames) {
        if (Lower(n.name) == flipped) return n.ease;
      }
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, Ease>> EaseNames() {
  std::vector<std::pair<std::string, Ease>> out;
  for (const Named& n : kNames) out.emplace_back(n.name, n.ease);
  return out;
}

const char* EaseName(Ease ease) {
  for (const Named& n : kNames) {
    if (n.ease == ease) return n.name;
  }
  return "linear";
}

}  // namespace kx::ui
