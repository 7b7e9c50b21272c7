// How a text is set: the size and weight the measurement and the renderer
// agree on.
#pragma once

namespace kx::text {

struct TextStyle {
  float fontSize = 24.0f;  // pixels (em height)
  bool bold = false;
  bool italic = false;
};

}  // namespace kx::text
