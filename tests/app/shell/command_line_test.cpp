// The command line: good lines and what they set, bad lines and the option
// their error names.
#include "app/shell/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kx::shell {
namespace {

// Splits at whitespace and knows no quoting, so a value in the tables below cannot contain a
// space. The program's name is not part of the line: the parser is given the options alone.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> args;
  std::istringstream in(line);
  for (std::string word; in >> word;) args.push_back(word);
  return args;
}

// An empty argument list must parse, and whatever it leaves in the options is the default.
// connectUrl, forSeconds and serviceUrl are tested as unset rather than for a value. A changed
// default port has to be changed here too.
TEST(CommandLineTest, DefaultsAreTheProducts) {
  ParsedCommandLine parsed = ParseCommandLine({});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const ShellOptions& o = parsed.options;
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.connectUrl);
  EXPECT_FALSE(o.discover);
  EXPECT_FALSE(o.lan);
  EXPECT_EQ(o.discoveryPort, 6000);
  EXPECT_EQ(o.discoveryLocalPort, 7000);
  EXPECT_EQ(o.motion, MotionSource::Default);
  EXPECT_FALSE(o.events);
  EXPECT_FALSE(o.forSeconds);
  EXPECT_FALSE(o.serviceUrl);
  EXPECT_FALSE(o.WantsSession());
  EXPECT_FALSE(o.UsesNetwork());
}

// One accepted command line with the expectations on the options it produces. The check looks only
// at the fields its row is about; other fields may hold anything without failing the row.
struct GoodLine {
  const char* line;
  std::function<void(const ShellOptions&)> check;
};

// Empty on purpose: it only carries the row, and having its own type keeps the good lines apart
// from the bad ones, which use a different parameter type.
class GoodLineTest : public ::testing::TestWithParam<GoodLine> {};

// The assertion ends the test for a refused line, so the row's check never reads options from a
// failed parse. The help flag is checked separately because a line asking for help also counts as
// ok and would otherwise pass here unnoticed.
TEST_P(GoodLineTest, Sets) {
  ParsedCommandLine parsed = ParseCommandLine(Split(GetParam().line));
  ASSERT_TRUE(parsed.ok) << GetParam().line << ": " << parsed.error;
  EXPECT_FALSE(parsed.help);
  GetParam().check(parsed.options);
}

// Each row becomes a test of its own, numbered by its position from 0, so a row put in the middle
// renumbers those after it. Options that depend on another one appear together with it, as the
// parser refuses them alone; the refusals are in the second table.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodLineTest,
    ::testing::Values(
        GoodLine{"--headless --connect http://127.0.0.1:8080 --protocol v1.kx.controller.discovery --events --for 5",
                 [](const ShellOptions& o) {
                   EXPECT_TRUE(o.headless);
                   EXPECT_EQ(o.connectUrl, "http://127.0.0.1:8080");
                   EXPECT_EQ(o.protocol, "v1.kx.controller.discovery");
                   EXPECT_TRUE(o.events);
                   EXPECT_EQ(o.forSeconds, 5.0);
                   // A connection address is enough to want a session, and a session implies the
                   // network.
                   EXPECT_TRUE(o.WantsSession());
                   EXPECT_TRUE(o.UsesNetwork());
                 }},
        // The descriptor holds no trailing "/", and "=" forms read like the others.
        GoodLine{"--connect=https://localhost:9443/ --protocol=p --punch --pin-cert=/tmp/c.pem",
                 [](const ShellOptions& o) {
                   // The given address ends in "/" and the stored one does not. The service
                   // address in the next row keeps its "/", so the two must not share one
                   // clean-up.
                   EXPECT_EQ(o.connectUrl, "https://localhost:9443");
                   EXPECT_EQ(o.protocol, "p");
                   EXPECT_TRUE(o.punch);
                   EXPECT_EQ(o.pinCertFile, "/tmp/c.pem");
                 }},
        GoodLine{"--headless --discover --pairing-code 012345 --connect-first --service-url http://127.0.0.1:41873/",
                 [](const ShellOptions& o) {
                   EXPECT_TRUE(o.discover);
                   // The code is text, not a number: read as a number, 012345 would lose its
                   // leading zero and no longer have six digits.
                   EXPECT_EQ(o.pairingCode, "012345");
                   EXPECT_TRUE(o.connectFirst);
                   EXPECT_EQ(o.serviceUrl, "http://127.0.0.1:41873/");
                   // --discover is in this row as well as the next, but here it comes with a
                   // pairing code and --connect-first, and the run does want a session.
                   EXPECT_TRUE(o.WantsSession());
                 }},
        GoodLine{"--discover --lan --discovery-port 16000 --discovery-local-port 17000",
                 [](const ShellOptions& o) {
                   EXPECT_TRUE(o.lan);
                   // Both ports differ from the defaults 6000 and 7000 and from each other, so an
                   // ignored option or a swapped pair fails.
                   EXPECT_EQ(o.discoveryPort, 16000);
                   EXPECT_EQ(o.discoveryLocalPort, 17000);
                   EXPECT_FALSE(o.WantsSession()) << "discovery alone asks for no session";
                   EXPECT_TRUE(o.UsesNetwork());
                 }},
        GoodLine{"--motion synthetic", [](const ShellOptions& o) { EXPECT_EQ(o.motion, MotionSource::Synthetic); }},
        GoodLine{"--motion replay:/data/run.csv",
                 [](const ShellOptions& o) {
                   EXPECT_EQ(o.motion, MotionSource::Replay);
                   // Only the part after "replay:" is the file; the prefix selects the source.
                   EXPECT_EQ(o.replayFile, "/data/run.csv");
                 }},
        GoodLine{"--lang pt-BR", [](const ShellOptions& o) { EXPECT_EQ(o.language, "pt-BR"); }},
        GoodLine{"--headless --screenshot /tmp/s.png --after 0",
                 [](const ShellOptions& o) {
                   EXPECT_EQ(o.screenshotFile, "/tmp/s.png");
                   // Zero is a valid delay here, although --for refuses zero as a duration.
                   EXPECT_EQ(o.screenshotAfterSeconds, 0.0);
                 }},
        GoodLine{"--headless --gallery /tmp/g", [](const ShellOptions& o) { EXPECT_EQ(o.galleryDir, "/tmp/g"); }},
        GoodLine{"--headless --gallery /tmp/g --lang all",
                 [](const ShellOptions& o) { EXPECT_TRUE(o.galleryAllLanguages); }},
        GoodLine{"--headless --script s.txt", [](const ShellOptions& o) { EXPECT_EQ(o.scriptFile, "s.txt"); }},
        GoodLine{"--discovery-seconds 1.5", [](const ShellOptions& o) { EXPECT_DOUBLE_EQ(o.discoveryRoundSeconds, 1.5); }},
        GoodLine{"--idle-wake-seconds 0", [](const ShellOptions& o) { EXPECT_DOUBLE_EQ(o.desktop.idleWakeSeconds, 0); }},
        GoodLine{"--idle-wake-seconds 120", [](const ShellOptions& o) { EXPECT_DOUBLE_EQ(o.desktop.idleWakeSeconds, 120); }},
        // In the window a script plays beside the person at the mouse.
        GoodLine{"--script s.txt", [](const ShellOptions& o) {
                   EXPECT_EQ(o.scriptFile, "s.txt");
                   EXPECT_FALSE(o.headless);
                 }},
        GoodLine{"--headless --real-time", [](const ShellOptions& o) { EXPECT_TRUE(o.realTime); }},
        GoodLine{"--window-scale 0.5 --dpi 400 --controller-accelerometer",
                 [](const ShellOptions& o) {
                   // 0.5 and 400 are exact in binary floating point, so plain equality holds for
                   // these floats. A value such as 0.1 would need a tolerance or a float literal.
                   EXPECT_EQ(o.desktop.windowScale, 0.5f);
                   EXPECT_EQ(o.desktop.dpi, 400.0f);
                   EXPECT_TRUE(o.desktop.controllerAccelerometer);
                 }}));

// One refused command line and the words its error must contain.
struct BadLine {
  const char* line;
  const char* errorNames;  // a fragment of the error text
};

class BadLineTest : public ::testing::TestWithParam<BadLine> {};

// Only a fragment of the message is compared, so its remaining words can change freely. The
// fragment still has to fit the reason: a line refused for some other cause fails, and the output
// shows the error that came instead.
TEST_P(BadLineTest, IsRefusedWithAReason) {
  ParsedCommandLine parsed = ParseCommandLine(Split(GetParam().line));
  EXPECT_FALSE(parsed.ok) << GetParam().line;
  EXPECT_NE(parsed.error.find(GetParam().errorNames), std::string::npos)
      << GetParam().line << " gave: " << parsed.error;
}

// Rows should break one rule each, with everything else in order: the short pairing codes come
// with --discover, so that the error is about the digits and not about the absent option. "wants"
// marks a value of the wrong form or range, "needs" and "goes with" an absent value or companion.
// Ports are tried at 0 and above 65535, with 65536 as the first number too large. In "--for -3"
// the "-3" must be read as the value of --for, not as an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(BadLine{"--frobnicate", "unknown option \"--frobnicate\""},
                      BadLine{"--for", "--for needs a value"},
                      BadLine{"--headless=yes", "--headless takes no value"},
                      BadLine{"--for 0", "--for wants"}, BadLine{"--for -3", "--for wants"},
                      BadLine{"--for soon", "--for wants"},
                      BadLine{"--connect http://127.0.0.1:8080", "--connect needs --protocol"},
                      BadLine{"--protocol p", "--protocol goes with --connect"},
                      BadLine{"--punch", "--punch goes with --connect"},
                      BadLine{"--pin-cert c.pem", "--pin-cert goes with --connect"},
                      BadLine{"--connect ws://127.0.0.1:8080 --protocol p", "--connect wants"},
                      BadLine{"--connect http://127.0.0.1 --protocol p", "--connect wants"},
                      BadLine{"--connect http://127.0.0.1:0 --protocol p", "--connect wants"},
                      BadLine{"--connect http://127.0.0.1:70000 --protocol p", "--connect wants"},
                      BadLine{"--connect http://127.0.0.1:8080/smartphone --protocol p", "--connect wants"},
                      BadLine{"--connect http://:8080 --protocol p", "--connect wants"},
                      BadLine{"--connect http://127.0.0.1:8080 --protocol p --discover", "exclude each other"},
                      BadLine{"--pairing-code 123456", "--pairing-code goes with --discover"},
                      BadLine{"--connect-first", "--connect-first goes with --discover"},
                      BadLine{"--discover --pairing-code 12345", "--pairing-code wants six digits"},
                      BadLine{"--discover --pairing-code 12345a", "--pairing-code wants six digits"},
                      BadLine{"--discover --discovery-port 0", "--discovery-port wants"},
                      BadLine{"--discover --discovery-local-port 65536", "--discovery-local-port wants"},
                      BadLine{"--motion accelerometer", "--motion wants"}, BadLine{"--motion replay:", "--motion wants"},
                      BadLine{"--service-url 127.0.0.1:8642", "--service-url wants"},
                      BadLine{"--service-url http://127.0.0.1:port", "--service-url wants"},
                      BadLine{"--lang klingon-XX", "--lang wants"},
                      BadLine{"--headless --screenshot s.png", "--screenshot needs --after"},
                      BadLine{"--headless --after 2", "--after goes with --screenshot"},
                      BadLine{"--screenshot s.png --after 2", "--screenshot needs --headless"},
                      BadLine{"--headless --screenshot s.png --after later", "--after wants"},
                      BadLine{"--gallery /tmp/g", "--gallery needs --headless"},
                      BadLine{"--headless --gallery /tmp/g --discover", "--gallery runs on its own"},
                      BadLine{"--headless --lang all", "--lang all goes with --gallery"},
                      BadLine{"--real-time", "--real-time goes with --headless"},
                      BadLine{"--discovery-seconds 0.1", "--discovery-seconds wants"},
                      BadLine{"--discovery-seconds soon", "--discovery-seconds wants"},
                      BadLine{"--idle-wake-seconds -1", "--idle-wake-seconds wants"},
                      BadLine{"--headless --script", "--script needs a value"},
                      BadLine{"--headless --gallery /tmp/g --script s.txt", "--gallery runs on its own"},
                      BadLine{"--window-scale 0", "--window-scale"}));

// The last line holds "--for 0", which the table above shows to be refused by itself. With --help
// before it the parse must succeed all the same, so a person who asks for help gets it and not an
// error.
TEST(CommandLineTest, HelpWinsOverEverythingElse) {
  for (const char* line : {"--help", "-h", "--headless --help --for 0"}) {
    ParsedCommandLine parsed = ParseCommandLine(Split(line));
    EXPECT_TRUE(parsed.ok) << line;
    EXPECT_TRUE(parsed.help) << line;
  }
  // Ties the usage text to the rule that --connect needs --protocol: the two are shown as a pair.
  EXPECT_NE(UsageText().find("--connect URL --protocol P"), std::string::npos);
}

}  // namespace
}  // namespace kx::shell
