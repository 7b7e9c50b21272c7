// Where the console session reports to the usage statistics. The statistics
// install their handler at start; until then, and in tests that do not
// care, nothing is reported. Frame thread only.
#pragma once

#include <functional>
#include <string>

namespace kx::StatisticsHooks {

// An error the player was shown, such as the text of a disconnection.
inline std::function<void(const std::string& message)> ErrorEvent;

}  // namespace kx::StatisticsHooks
