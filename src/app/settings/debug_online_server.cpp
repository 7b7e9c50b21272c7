/*
 * Swaps the controller service's base URL for the stored one after a check of its spelling alone;
 * the server is not contacted.
 */
#include "app/settings/debug_online_server.h"

#include "app/core/pref_keys.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"

namespace kx {

namespace {

bool IsWebAddress(const std::string& text) {
  const bool schemeOk = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
  if (!schemeOk) return false;
  for (unsigned char c : text) {
    // Rejects spaces, control characters and DEL. As unsigned char, bytes from 0x80 up do not
    // compare as negative and pass.
    if (c <= ' ' || c == 0x7f) return false;
  }
  return text.size() > text.find("//") + 2;
}

}  // namespace

bool ApplyDebugOnlineServer(std::string& riloEnvironment, bool debugBuild) {
  if (!debugBuild) return false;
  const std::string server = platform::PlayerPrefs::Instance().GetString(PrefKeys::DebugOnlineServer);
  if (server.empty()) return false;
  if (!IsWebAddress(server)) {
    log::Error("[DebugEnvironment] ApplyDebugOnlineServer - \"" + server + "\" is not an http or https address; ignored");
    return false;
  }
  log::Info("[DebugEnvironment] ApplyDebugOnlineServer - Controller service at " + server + " instead of " +
            riloEnvironment);
  riloEnvironment = server;
  return true;
}

}  // namespace kx
