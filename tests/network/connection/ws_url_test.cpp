/*
 * Tables of URL texts are run through PunchConsoleAddress and WsUrl::Parse, and the results are
 * compared with the expected parts. The first function answers with a text that is empty when
 * nothing qualifies, the second with an optional that is empty when the URL is refused.
 */
#include <gtest/gtest.h>

#include "network/message_connection/ws_url.h"

namespace kx {
namespace {

struct PunchAddressCase {
  const char* url;
  const char* address;
};

TEST(PunchConsoleAddressTest, TakesTheFirstPieceThatStartsWithANumber) {
  const PunchAddressCase cases[] = {
      {"wss://192.168.1.20:8080/smartphone", "192.168.1.20:8080"},
      {"ws://192.168.1.12:8080/smartphone", "192.168.1.12:8080"},
      {"ws://10.0.0.7/smartphone", "10.0.0.7"},
      {"wss://console.local:8080/smartphone", ""},
      {"wss://my-console/smartphone", ""},
      {"ws://[::1]:8080/smartphone", ""},
      // Only the text before the first "." must be a number.
      {"ws://4294967295.example:1/x", "4294967295.example:1"},
      {"ws://4294967296.example:1/x", ""},
      {"ws://-1.2.3.4/x", ""},
      {"ws://host/10.1.2.3/x", "10.1.2.3"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PunchConsoleAddress(c.url), c.address) << c.url;
}

// Rows with valid set to false fill the remaining fields with blanks that are never compared.
struct UrlCase {
  const char* url;
  bool valid;
  bool secure;
  const char* host;
  uint16_t port;
  const char* target;
  const char* hostHeader;
};

TEST(WsUrlTest, ParsesSchemeHostPortAndTarget) {
  const UrlCase cases[] = {
      {"ws://192.168.1.12:8080/smartphone", true, false, "192.168.1.12", 8080, "/smartphone", "192.168.1.12:8080"},
      {"wss://console.local/smartphone", true, true, "console.local", 443, "/smartphone", "console.local"},
      {"ws://console.local", true, false, "console.local", 80, "/", "console.local"},
      {"WSS://h:1/a/b?x=1#frag", true, true, "h", 1, "/a/b?x=1", "h:1"},
      {"ws://h?x=1", true, false, "h", 80, "/?x=1", "h"},
      {"ws://[::1]:9000/p", true, false, "::1", 9000, "/p", "[::1]:9000"},
      {"http://h/p", false, false, "", 0, "", ""},
      {"ws:///p", false, false, "", 0, "", ""},
      {"ws://h:0/p", false, false, "", 0, "", ""},
      {"ws://h:70000/p", false, false, "", 0, "", ""},
      {"ws://h:80x/p", false, false, "", 0, "", ""},
      {"ws://h:/p", false, false, "", 0, "", ""},
      {"ws://user@h/p", false, false, "", 0, "", ""},
      {"ws://[::1/p", false, false, "", 0, "", ""},
  };
  for (const auto& c : cases) {
    auto url = WsUrl::Parse(c.url);
    ASSERT_EQ(url.has_value(), c.valid) << c.url;
    if (!url) continue;
    EXPECT_EQ(url->secure, c.secure) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->target, c.target) << c.url;
    EXPECT_EQ(url->HostHeader(), c.hostHeader) << c.url;
  }
}

TEST(WsUrlTest, TellsAddressesFromNames) {
  EXPECT_TRUE(WsUrl::Parse("ws://127.0.0.1/")->HostIsAddress());
  EXPECT_TRUE(WsUrl::Parse("ws://[::1]/")->HostIsAddress());
  EXPECT_FALSE(WsUrl::Parse("ws://localhost/")->HostIsAddress());
}

}  // namespace
}  // namespace kx
