// The process-wide switch of the shortcut buttons: they are usable only
// while it is true. The connection flow raises it while connecting and
// lowers it once connected; afterwards the game's shortcut setup sets it.
//
// Frame thread only.
#pragma once

namespace kx {

struct ShortcutModel {
  static inline bool enabled = true;
};

}  // namespace kx
