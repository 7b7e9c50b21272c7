// Toast: a short message over whatever the phone shows. Every toast is
// logged ("[Toast] text") and raised on OnShown, where the shell reports it
// and tests see it; where the platform has system toasts (the phone), its
// presenter is installed and shows it too.
//
// Frame thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/event.h"

namespace kx {

class Toast {
 public:
  static void ShowToast(const std::string& text);
  static Event<const std::string&>& OnShown();

  // Null removes the presenter again. Set before the engine starts.
  using Presenter = std::function<void(const std::string& text)>;
  static void InstallPresenter(Presenter presenter);
};

}  // namespace kx
