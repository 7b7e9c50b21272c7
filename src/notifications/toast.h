// Toast: a short message over whatever the phone shows. This host has no
// system toasts, so a toast is logged ("[Toast] text") and raised on
// OnShown, where the shell reports it and tests see it.
//
// Frame thread only.
#pragma once

#include <string>

#include "platform/engine/event.h"

namespace kx {

class Toast {
 public:
  static void ShowToast(const std::string& text);
  static Event<const std::string&>& OnShown();
};

}  // namespace kx
