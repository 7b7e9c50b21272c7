/*
 * Turns two enums into text for messages. Neither switch has a default, so a compiler that warns
 * about unhandled enumerators can point at a name that was forgotten. Values outside the lists,
 * which a cast from an integer can produce, fall through to the return below the switch.
 */
#include "online/sdk/crvservices_types.h"

namespace kx::crvservices {

std::string ConfigureResultName(ConfigureResult result) {
  switch (result) {
    case ConfigureResult::Success: return "Success";
    case ConfigureResult::ApplicationIdNotValid: return "ApplicationIdNotValid";
    case ConfigureResult::ApplicationBuildIdNotValid: return "ApplicationBuildIdNotValid";
    case ConfigureResult::EnvironmentNotValid: return "EnvironmentNotValid";
    case ConfigureResult::FirstPartyModulesNotLoaded: return "FirstPartyModulesNotLoaded";
    case ConfigureResult::CorvanaGameSkuIsEmpty: return "CorvanaGameSkuIsEmpty";
    case ConfigureResult::ApplicationFirstPartyProductIdIsEmpty: return "ApplicationFirstPartyProductIdIsEmpty";
    case ConfigureResult::FirstPartyJsonHasNotBeenInitialized: return "FirstPartyJsonHasNotBeenInitialized";
    case ConfigureResult::FirstPartyConfigInfoMissing: return "FirstPartyConfigInfoMissing";
    case ConfigureResult::TrustedServerCertificateIllformed: return "TrustedServerCertificateIllformed";
  }
  // A value of 42 gives "ConfigureResult(42)", so an unlisted code keeps its number.
  return "ConfigureResult(" + std::to_string(static_cast<int32_t>(result)) + ")";
}

std::string_view PlatformStateName(PlatformState state) {
  switch (state) {
    case PlatformState::Foreground: return "Foreground";
    case PlatformState::Background: return "Background";
    case PlatformState::Suspended: return "Suspended";
  }
  // The views refer to string literals and so never dangle.
  return "Unknown";
}

}  // namespace kx::crvservices
