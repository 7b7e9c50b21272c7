// The Android plug-in that finds the consoles of one platform family (the
// Java class kJavaClass), as the Android agent calls it. Any component that
// offers these operations will do; on Android the implementation forwards
// each call to the Java object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

// One console object of the plug-in, read field by field; the Java side's
// object is released once read.
struct DiscoveredConsoleObject {
  std::string ip;
  std::string name;
  std::string titleId;
};

class IDiscoveryAgentPlugin {
 public:
  virtual ~IDiscoveryAgentPlugin() = default;

  // Right after construction, once, with the app's current activity.
  virtual void setContext(void* activity) = 0;
  // Starts a search for consoles running one of these titles.
  virtual void discover(const std::vector<std::string>& titleIds) = 0;
  // Every frame while the round runs, to let the plug-in progress.
  virtual void update() = 0;
  // True once the search is over; nothing is read before.
  virtual bool isCompleted() = 0;
  virtual int getDiscoveredConsoleCount() = 0;
  // Index from 0; none when the plug-in has no object there.
  virtual std::optional<DiscoveredConsoleObject> getDiscoveredConsole(int index) = 0;

  static constexpr const char* kJavaClass = "com.corvana.kx.phonescoring.sony.DiscoveryAgent";
};

// How the agent factory reaches the plug-in on Android: the constructor of
// the plug-in object and the activity (the engine player's static
// "currentActivity"). Installed by the Android platform layer.
struct DiscoveryAgentPluginHost {
  std::function<std::unique_ptr<IDiscoveryAgentPlugin>()> create;
  void* currentActivity = nullptr;
};

void SetDiscoveryAgentPluginHost(DiscoveryAgentPluginHost host);
DiscoveryAgentPluginHost GetDiscoveryAgentPluginHost();

}  // namespace kx
