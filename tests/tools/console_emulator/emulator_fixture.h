// An emulator per test on system-chosen ports, with short time limits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "phone_client.h"
#include "platform/log/log.h"
#include "testing/build_paths.h"

namespace kx::console_emulator::test {

// Port 0 lets tests run side by side without agreeing on numbers. Discovery stays off unless a
// test turns it on, and the limits of one or two seconds keep tests that wait for a time-out
// short.
inline EmulatorConfig TestConfig() {
  EmulatorConfig config;
  config.port = 0;
  config.discovery = false;
  config.discoveryPort = 0;
  config.closeTimeoutSeconds = 1;
  config.upgradeTimeoutSeconds = 2;
  config.punchConnectTimeoutSeconds = 2;
  return config;
}

// A parse error is recorded as a test failure, but an empty Scenario is still returned so that the
// caller never dereferences a missing one.
inline Scenario ScenarioOf(const std::string& json) {
  std::string error;
  auto scenario = ParseScenario(json, &error);
  EXPECT_TRUE(scenario) << error;
  return scenario ? *scenario : Scenario{};
}

// Takes a file name inside the scenarios folder of the source tree.
inline Scenario BundledScenario(const std::string& name) {
  std::string error;
  auto scenario =
      LoadScenario(std::string(kx::testing::SourceDir()) + "/tools/console-emulator/scenarios/" + name, &error);
  EXPECT_TRUE(scenario) << error;
  return scenario ? *scenario : Scenario{};
}

// Polls until `done` holds or the time is up.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The time is looked at only after `done` has failed, so the condition is tested at least
    // once, even with a zero timeout, and once more after the last sleep.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Owns at most one emulator per test. Phone, Summary and PhoneOnce dereference it, so Start has to
// come first.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { kx::log::SetStderrLevel(kx::log::Level::Warning); }
  void TearDown() override {
    // A test may end without having called Start, which leaves the pointer null.
    if (emulator_) emulator_->Stop();
    kx::log::SetStderrLevel(kx::log::Level::Info);
  }

  ConsoleEmulator& Start(EmulatorConfig config = TestConfig(), Scenario scenario = DefaultScenario()) {
    emulator_ = std::make_unique<ConsoleEmulator>(std::move(config), std::move(scenario));
    std::string error;
    // Not fatal: after a failed start the test goes on with the emulator it gets back.
    EXPECT_TRUE(emulator_->Start(&error)) << error;
    return *emulator_;
  }

  std::unique_ptr<PhoneClient> Phone(const ClientOptions& options = {}) {
    return ConnectPhone(emulator_->Port(), options);
  }

  RunSummary Summary() const { return emulator_->Summary(); }
  // The first phone's summary once `done` holds for it.
  PhoneSummary PhoneOnce(const std::function<bool(const PhoneSummary&)>& done, size_t index = 0) const {
    // Keeps the latest snapshot even when time runs out, so the caller's own checks show what was
    // reached. If the phone never appears, the result is a default PhoneSummary.
    PhoneSummary last;
    Eventually([&] {
      RunSummary run = Summary();
      if (run.phones.size() <= index) return false;
      last = run.phones[index];
      return done(last);
    });
    return last;
  }

  std::unique_ptr<ConsoleEmulator> emulator_;
};

}  // namespace kx::console_emulator::test
