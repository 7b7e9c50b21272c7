#include "notifications/toast.h"

#include "platform/log/log.h"

namespace kx {

Event<const std::string&>& Toast::OnShown() {
  static Event<const std::string&> event;
  return event;
}

void Toast::ShowToast(const std::string& text) {
  log::Info("[Toast] " + text);
  OnShown().Raise(text);
}

}  // namespace kx
