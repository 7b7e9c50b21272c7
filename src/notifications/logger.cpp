/*
 * Puts the level tag and class name before each message and hands it to the platform log; errors
 * ignore the Enable switch.
 */
#include "notifications/logger.h"

#include "platform/log/log.h"

namespace kx::push {

void Logger::Info(const std::string& message) const {
  if (Enable) log::Info("[INFO][" + _className + "] " + message);
}

void Logger::Warn(const std::string& message) const {
  if (Enable) log::Warning("[WARN][" + _className + "] " + message);
}

void Logger::Error(const std::string& message) const { log::Error("[ERR][" + _className + "] " + message); }

}  // namespace kx::push
