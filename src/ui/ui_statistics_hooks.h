// Where the screen manager reports to the usage statistics. The statistics
// install their handlers when they start; until then, and in tests that do
// not care, nothing is reported. Frame thread only.
#pragma once

#include <functional>
#include <string>

namespace kx::StatisticsHooks {

// The screen manager started (the tracking session begins).
inline std::function<void()> LaunchTrackingSession;
// A main screen was shown, with its name.
inline std::function<void(const std::string& screenName)> NewCurrentScreen;
// The app went to the background and came back.
inline std::function<void()> SuspendTimers;
inline std::function<void()> ResumeTimers;

}  // namespace kx::StatisticsHooks
