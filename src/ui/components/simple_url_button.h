// SimpleUrlButton: a button that opens an external address in the phone's
// browser. With `url` set, a tap of the Button on its element opens it.
#pragma once

#include <string>

#include "platform/engine/component.h"

namespace kx {

class SimpleUrlButton : public Component {
 public:
  std::string url;

  // Asks the platform to open `address`.
  static void OpenUrl(const std::string& address);

 protected:
  void Start() override;
};

}  // namespace kx
