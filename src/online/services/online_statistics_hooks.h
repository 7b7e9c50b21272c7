// Where the online session reports to the usage statistics. The statistics
// install their handler at start; until then, and in tests that do not
// care, nothing is reported. Frame thread only.
#pragma once

#include <functional>

namespace kx::OnlineStatisticsHooks {

// Runs each time an SDK session has opened: the statistics send their
// "game.localization" event.
inline std::function<void()> GameLocalization;

// Runs each time a controller-service session has opened (the online
// session is complete): the statistics send the events they kept while
// there was none.
inline std::function<void()> SessionOpened;

}  // namespace kx::OnlineStatisticsHooks
