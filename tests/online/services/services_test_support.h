// The online engine with the app's services registered, its SDK stand-in
// handing out the service emulator's address as "server-url".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "online/engine/online_engine.h"
#include "online/online_test_support.h"
#include "online/services/online_services.h"
#include "online/services/online_statistics_hooks.h"
#include "online/services/session_service.h"
#include "platform/engine/element.h"

namespace kx::online_testing {

class ServicesTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    RegisterOnlineServices();
  }

  void TearDown() override {
    StopOnline();
    OnlineStatisticsHooks::GameLocalization = nullptr;
    OnlineEngine::SetServiceHooks({});
    OnlineTest::TearDown();
  }

  // Short enough that a request left unanswered fails within the test.
  static OnlineEngineSettings Settings() {
    OnlineEngineSettings settings;
    settings.http.timeoutSeconds = 2;
    return settings;
  }

  void StartOnline(OnlineEngineSettings settings = Settings()) {
    sdk_->SetConfigEnvironment({{"server-url", Emulator().BaseUrl()}});
    online_ = engine.CreateElement("OnlineEngine");
    online_->AddComponent<OnlineEngine>(std::move(settings));
    ASSERT_TRUE(OnlineEngine::Session) << "the services were not made";
  }

  void StopOnline() {
    if (!online_) return;
    Element::Destroy(online_);
    driver.Step();
    online_ = nullptr;
  }

  SessionService& Session() { return *OnlineEngine::Session; }

  // Refreshes and waits; the record when it resolved.
  std::optional<GameSession> RefreshAndWait() {
    auto outcome = Watch(Session().Refresh());
    EXPECT_TRUE(Settle(outcome));
    EXPECT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
    return outcome->value;
  }

  Element* online_ = nullptr;
};

}  // namespace kx::online_testing
