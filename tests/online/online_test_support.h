// Shared set-up of the online tests: a fresh engine on a virtual clock, the
// SDK stand-in installed, a French locale, temporary app folders and the
// controller-service emulator on a loopback port.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "online/http/http_client_proxy.h"
#include "online/http/http_request_state.h"
#include "online/http/rilo_facade.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "online/sdk/crvservices.h"
#include "online/sdk/local_crvservices.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/locale/locale_info.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "service_emulator/service_emulator.h"
#include "testing/temp_dir.h"

namespace kx::online_testing {

// Answers with the language and country it was built with, so a test can choose its own pair.
class FixedLocale : public platform::ILocaleInfo {
 public:
  FixedLocale(std::string language, std::string country) : language_(std::move(language)), country_(std::move(country)) {}
  std::string getLanguage() override { return language_; }
  std::string getCountry() override { return country_; }

 private:
  std::string language_;
  std::string country_;
};

// What a promise settled with, recorded through Then/Fail.
template <class T>
struct Outcome {
  bool resolved = false;
  bool rejected = false;
  // Empty until the promise resolves, so check resolved before dereferencing it.
  std::optional<T> value;
  // Stays empty both while pending and after a rejection that carries no value; only the rejected
  // flag tells these apart.
  std::any error;

  bool settled() const { return resolved || rejected; }
  // The rejection as the client engine's error value, when it is one.
  std::optional<HTTPReqStateStatusCode> code() const {
    // The pointer form of any_cast gives null for another type or an empty error, where the
    // reference form would throw.
    if (auto* c = std::any_cast<HTTPReqStateStatusCode>(&error)) return *c;
    return std::nullopt;
  }
};

// Records how a promise settles without waiting for it. Call it right after the operation, then
// step frames until settled() is true.
template <class T>
std::shared_ptr<Outcome<T>> Watch(const Promise<T>& promise) {
  // Both handlers share ownership, so a promise that settles after the test has dropped its
  // pointer still writes to live memory.
  auto outcome = std::make_shared<Outcome<T>>();
  promise.Then([outcome](const T& value) {
    outcome->resolved = true;
    outcome->value = value;
  });
  promise.Fail([outcome](const std::any& error) {
    outcome->rejected = true;
    outcome->error = error;
  });
  return outcome;
}

// Gives failure messages a readable state. A rejection with 503, for instance, shows both the
// request state and the status code as numbers.
template <class T>
std::string DescribeOutcome(const Outcome<T>& outcome) {
  if (outcome.resolved) return "resolved";
  if (!outcome.rejected) return "pending";
  if (auto c = outcome.code()) {
    return "rejected with (" + std::to_string(c->reqState) + ", " + std::to_string(c->statusCode) + ")";
  }
  return outcome.error.has_value() ? "rejected with a value" : "rejected without a value";
}

class OnlineTest : public ::testing::Test {
 protected:
  // Replaces process-wide state that an earlier test may have left behind. The folders come first,
  // so that what is rebuilt after the resets finds the temporary paths.
  void SetUp() override {
    platform::AppFolders::SetPersistentDataPath(dir_.path() / "data");
    platform::AppFolders::SetTemporaryCachePath(dir_.path() / "cache");
    platform::PlayerPrefs::ResetInstance();
    CrvmobileToolkit::ResetInstance();
    platform::SetLocaleInfo(std::make_shared<FixedLocale>("fr", "FR"));
    HttpClientProxy::Reset();
    RiloFacade::SetRegistrationIdProvider(nullptr);
    InstallStandIn({});
  }

  void TearDown() override {
    crvservices::SetNativeCrvservices(nullptr);
    crvservices::LocalCrvservices::SetDefaultServerUrl("");
    RiloFacade::SetRegistrationIdProvider(nullptr);
    HttpClientProxy::Reset();
    platform::SetLocaleInfo(nullptr);
    CrvmobileToolkit::ResetInstance();
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
    if (emulator_) emulator_->Stop();
  }

  // May be called again within a test to swap in other settings. The typed pointer in sdk_ gives
  // tests the failure switches and records that the SDK interface does not offer.
  void InstallStandIn(crvservices::LocalCrvservicesSettings settings) {
    sdk_ = std::make_shared<crvservices::LocalCrvservices>(std::move(settings));
    crvservices::SetNativeCrvservices(sdk_);
  }

  // Starts the emulator (once) and returns it.
  service_emulator::ServiceEmulator& Emulator(bool tls = false) {
    // The tls argument counts only on the call that creates the emulator; later calls return the
    // running one whatever they pass.
    if (!emulator_) {
      service_emulator::EmulatorOptions options;
      options.tls = tls;
      if (tls) options.certOut = (dir_.path() / "emulator.pem").string();
      options.logSink = [](std::string_view) {};
      emulator_ = std::make_unique<service_emulator::ServiceEmulator>(options);
      std::string error;
      EXPECT_TRUE(emulator_->Start(&error)) << error;
    }
    return *emulator_;
  }

  // Steps frames until the outcome settles (at most `seconds` of real time).
  template <class T>
  bool Settle(const std::shared_ptr<Outcome<T>>& outcome, double seconds = 10) {
    // Returns false on a timeout, so callers wrap it in ASSERT_TRUE before reading the outcome.
    return driver.RunUntil([&] { return outcome->settled(); }, seconds);
  }

  // Runs the SDK's part of a session refresh: a guest user, then a session
  // with the "config-environment" group and the given population values.
  std::shared_ptr<crvservices::Facade> OpenSdkSession(const std::string& environment = "prod") {
    // Needs ConfigureSdk first, since an unconfigured SDK fails the user creation. The checks are
    // EXPECTs because ASSERT can't be used in a function that returns a value.
    auto facade = std::make_shared<crvservices::Facade>();
    auto user = facade->getMobileUsersStorageClient()->createUser("Guest");
    EXPECT_TRUE(driver.RunUntil([&] { return !user->isProcessing(); }, 5));
    auto credentials = std::make_shared<crvservices::PlayerCredentialsMobile>(user->getResult().mobileUserId);
    auto session = facade->createSession(credentials, {}, {"config-environment"}, {}, "",
                                         {{"environment", environment}, {"Platform", "android"}});
    EXPECT_TRUE(driver.RunUntil([&] { return !session->isProcessing(); }, 5));
    EXPECT_TRUE(session->hasSucceeded());
    return facade;
  }

  void ConfigureSdk() {
    crvservices::initializeSdk();
    crvservices::GameConfig game;
    game.applicationId = build::KX_CRV_APPLICATION_ID;
    game.applicationBuildId = "1.0.0";
    game.eventConfig.gameSku = build::KX_CRV_SKU_ID;
    // ASSERT leaves only this helper, not the calling test, though the test is still marked as
    // failed.
    ASSERT_EQ(crvservices::configureSdk(game, {}), crvservices::ConfigureResult::Success);
  }

  // Declared first and so destroyed last, after the objects that may still use files under it.
  kx::testing::TempDir dir_;
  Engine engine;
  // Holds a reference to engine, which therefore has to be declared before it.
  HeadlessDriver driver{engine};
  std::shared_ptr<crvservices::LocalCrvservices> sdk_;
  std::unique_ptr<service_emulator::ServiceEmulator> emulator_;
};

// The names of a recorded request's headers, in arrival order.
inline std::vector<std::string> HeaderNames(const service_emulator::RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& header : request.headers) names.push_back(header.name);
  return names;
}

// Returns the first match, or null when there is none. The pointer leads into the request, so that
// must outlive it.
inline const std::string* RecordedHeader(const service_emulator::RecordedRequest& request, std::string_view name) {
  for (const auto& header : request.headers) {
    if (HeaderNameEquals(header.name, name)) return &header.value;
  }
  return nullptr;
}

}  // namespace kx::online_testing
