/*
 * Sends each toast to the log, then the presenter if one is installed, then the OnShown listeners.
 */
#include "notifications/toast.h"

#include <utility>

#include "platform/log/log.h"

namespace kx {

Event<const std::string&>& Toast::OnShown() {
  static Event<const std::string&> event;
  return event;
}

namespace {

Toast::Presenter& CurrentPresenter() {
  static Toast::Presenter presenter;
  return presenter;
}

}  // namespace

void Toast::InstallPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

void Toast::ShowToast(const std::string& text) {
  log::Info("[Toast] " + text);
  // Calling an empty std::function throws, hence the test.
  if (CurrentPresenter()) CurrentPresenter()(text);
  OnShown().Raise(text);
}

}  // namespace kx
