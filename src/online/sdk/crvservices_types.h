// The values the app exchanges with the online-services SDK: configuration
// records, the configure result, platform states, space parameters, custom
// events and the records of asynchronous results. Plain data; the binding
// (crvservices.h) carries them across.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::crvservices {

enum class ConfigureResult : int32_t {
  Success = 0,
  ApplicationIdNotValid = 1,
  ApplicationBuildIdNotValid = 2,
  EnvironmentNotValid = 3,
  FirstPartyModulesNotLoaded = 4,
  CorvanaGameSkuIsEmpty = 5,
  ApplicationFirstPartyProductIdIsEmpty = 6,
  FirstPartyJsonHasNotBeenInitialized = 7,
  FirstPartyConfigInfoMissing = 8,
  TrustedServerCertificateIllformed = 9,
};
// "EnvironmentNotValid"; "ConfigureResult(<n>)" for values outside the list.
std::string ConfigureResultName(ConfigureResult result);

enum class PlatformState : int32_t { Foreground = 0, Background = 1, Suspended = 2 };
std::string_view PlatformStateName(PlatformState state);

enum class ProfilePolicy : int32_t { UsePlatformProfile = 0 };
enum class OnlineAccessContext : int32_t { Standard = 0 };
enum class ProxyType : int32_t { NoProxy = 0, AutoProxy = 1 };

struct HttpConfig {
  ProxyType proxyType = ProxyType::NoProxy;
  // Extra server certificates (PEM) the SDK's transport trusts.
  std::vector<std::string> trustedServerCertificates;
};

struct ThreadingConfig {
  int32_t workerThreadCount = 1;
};

struct SystemConfig {
  ThreadingConfig threadingConfig;
  HttpConfig httpConfig;
};

// Settings of the console side of the SDK; the phone keeps the defaults.
struct GameConfigConsole {};

struct GameConfigEvent {
  std::string gameStartEventVersion;
  std::string gameSku;
  std::vector<std::string> saveGameEventTypes;
};

struct GameConfig {
  std::string applicationId;  // GUID text
  std::string applicationBuildId;
  OnlineAccessContext accessContext = OnlineAccessContext::Standard;
  GameConfigEvent eventConfig;
  GameConfigConsole consoleConfig;
  ProfilePolicy profilePolicy = ProfilePolicy::UsePlatformProfile;
};

// One item of a space parameters group.
struct ParameterItem {
  std::string key;
  std::string value;
  bool operator==(const ParameterItem&) const = default;
};

// Custom population data of a session, in the order given.
using PopulationData = std::vector<std::pair<std::string, std::string>>;

// Event settings of a session; the app keeps the defaults.
struct EventParameters {};

struct CustomEvent {
  std::string name;
  std::string jsonText;
  bool operator==(const CustomEvent&) const = default;
};

struct ErrorDetails {
  int32_t code = 0;
};

// The value of a finished user creation.
struct MobileUserInfo {
  std::string mobileUserId;  // GUID text
  bool isGuest = false;
};

}  // namespace kx::crvservices
