/*
 * Checks how ParseCommandLine turns an argument list, given without a program name, into emulator
 * options. The tests cover the default and a chosen port, one long list that sets many options at
 * once, and lists that must be refused with a reason in the error string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "service_emulator/command_line.h"
#include "testing/temp_dir.h"

namespace kx::service_emulator {
namespace {

TEST(CommandLineTest, ProgramServesWhereTheAppLooksByDefault) {
  std::string error;
  auto line = ParseCommandLine({}, &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->options.port, 8642) << "the app's default service URL is http://127.0.0.1:8642/";
  // Port 0 is a value in its own right and must come through as 0, not fall back to the default
  // 8642.
  auto chosen = ParseCommandLine({"--port", "0"}, &error);
  ASSERT_TRUE(chosen) << error;
  EXPECT_EQ(chosen->options.port, 0);
}

TEST(CommandLineTest, FlagsFillTheOptions) {
  kx::testing::TempDir dir;
  std::string consoles = (dir.path() / "consoles.json").string();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the parser opens it.
  std::ofstream(consoles) << R"({"consoles":[{"pairingCode":"123456","pairingUrl":"http://127.0.0.1:8080",
      "requiresPunchPairing":true,"controlPort":7001},{"pairingCode":"222222"}]})";
  std::string songs = (dir.path() / "songs.json").string();
  std::ofstream(songs) << R"({"A":{"title":"a"}})";
  std::string error;
  // The list mixes "--flag value" with "--flag=value" and gives --fault twice; both faults must
  // survive, each under its own route key.
  auto line = ParseCommandLine({"--port", "8123", "--tls", "--cert-out=/tmp/x.pem", "--consoles", consoles,
                                "--connect-back-host", "127.0.0.1", "--fault", "pairing-info=503", "--fault",
                                "*=delay:20", "--content", "songs=" + songs, "--record", "r.json", "--for", "1.5",
                                "--sku-id", "", "--body-limit", "1024", "--read-timeout", "250"},
                               &error);
  ASSERT_TRUE(line) << error;
  const EmulatorOptions& o = line->options;
  EXPECT_EQ(o.port, 8123);
  EXPECT_TRUE(o.tls);
  EXPECT_EQ(o.certOut, "/tmp/x.pem");
  ASSERT_EQ(o.consoles.size(), 2u);
  EXPECT_TRUE(o.consoles[0].requiresPunchPairing);
  // The JSON names only a control port, so the host has to come from a default.
  EXPECT_EQ(o.consoles[0].controlHost, "127.0.0.1");
  EXPECT_EQ(o.consoles[0].controlPort, 7001);
  EXPECT_EQ(o.consoles[1].controlPort, 0);
  EXPECT_EQ(o.connectBackHost, "127.0.0.1");
  EXPECT_EQ(o.faults.at("pairing-info").status, 503);
  EXPECT_EQ(o.faults.at("*").delay.count(), 20);
  EXPECT_TRUE(o.content.at("songs")->HasField("A"));
  EXPECT_EQ(line->recordFile, "r.json");
  EXPECT_DOUBLE_EQ(line->forSeconds, 1.5);
  EXPECT_EQ(o.expectedSkuId, "");
  EXPECT_EQ(o.bodyLimit, 1024u);
  EXPECT_EQ(o.readTimeout.count(), 250);
}

TEST(CommandLineTest, BadFlagsAreRefusedWithAReason) {
  // Each row breaks one rule: 70000 is above the highest port 65535, "12x" has text after the
  // digits, and the two host rows name addresses outside loopback.
  const std::vector<std::vector<std::string>> cases = {
      {"--port"},
      {"--port", "70000"},
      {"--port", "12x"},
      {"--host", "192.168.1.2"},
      {"--connect-back-host", "10.0.0.1"},
      {"--fault", "pairing-info"},
      {"--fault", "nowhere=503"},
      {"--fault", "songs=later"},
      {"--content", "news=/dev/null"},
      {"--consoles", "/no/such/file.json"},
      {"--for", "-1"},
      {"--read-timeout", "0"},
      {"--colour"},
  };
  for (const auto& args : cases) {
    // Some rows hold a flag alone, so the second element is read only when it exists.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    // The string is new for each row, so a reason left by an earlier row cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kx::service_emulator
