// The platform discovery plug-in on the phone: one Java object of
// IDiscoveryAgentPlugin::kJavaClass per agent, each call forwarded to its
// method of the same name. A Java exception is logged and read as "nothing":
// a search that cannot start or report ends with no console, never a crash.
//
// Threading: the frame thread (the agent's calls); the object's global
// reference is released once when the plug-in goes.
#pragma once

#include "network/discovery/discovery_agent_plugin.h"
#include "platform/android/jni_support.h"

namespace kx::platform::android {

class AndroidDiscoveryAgentPlugin final : public IDiscoveryAgentPlugin {
 public:
  // Null when the class or its constructor is missing or threw.
  static std::unique_ptr<AndroidDiscoveryAgentPlugin> Create();

  void setContext(void* activity) override;
  void discover(const std::vector<std::string>& titleIds) override;
  void update() override;
  bool isCompleted() override;
  int getDiscoveredConsoleCount() override;
  std::optional<DiscoveredConsoleObject> getDiscoveredConsole(int index) override;

 private:
  explicit AndroidDiscoveryAgentPlugin(GlobalRef object) : object_(std::move(object)) {}
  GlobalRef object_;
};

// Installs the plug-in's constructor and the current activity for the
// discovery agent factory. The activity reference is kept for the app's
// lifetime.
void InstallDiscoveryAgentPluginHost();

}  // namespace kx::platform::android
