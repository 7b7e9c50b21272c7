/*
 * Decides whether a newly found console repeats one already listed, by pairing URL or by pairing
 * code.
 */
#include "network/discovery/console_discovery_agent.h"

namespace kx {

namespace {

bool SameNonEmpty(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Testing one side for emptiness is enough: an equal text on the other side is then non-empty
  // too.
  return a && !a->empty() && b && *a == *b;
}

}  // namespace

bool ConsoleDiscoveryAgent::ConsoleAlreadyInTheList(const ConsoleServer& newConsole,
                                                    const std::vector<ConsoleServer>& list) {
  for (const ConsoleServer& console : list) {
    if (SameNonEmpty(console.PairingUrl, newConsole.PairingUrl)) return true;
    if (SameNonEmpty(console.PairingCode, newConsole.PairingCode)) return true;
  }
  return false;
}

}  // namespace kx
