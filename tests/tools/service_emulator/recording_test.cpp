/*
 * Checks what the emulator keeps of the requests it serves. The fixture tests send requests in
 * process and compare the recorded copies with what went out, both through emulator_ and through
 * the admin routes. The last test spawns the built program on a free port, learns that port from
 * its first output line, sends one request, stops it with SIGTERM and parses the file it leaves.
 * The order matters there: the record is read after the process has been reaped.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "emulator_fixture.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the child inherits the
// environment.
extern char** environ;

namespace kx::service_emulator::test {
namespace {

using LightJSON::JSONPtr;

class RecordingTest : public EmulatorTest {};

TEST_F(RecordingTest, HeadersKeepTheirOrderNamesAndRepeats) {
  // Neither alphabetical nor the order a map would give, with a repeated
  // name and unusual case.
  const HeaderList headers = {{"X-SkuId", "vovivavidid-evuzuzi"}, {"crv-appid", kAppId},
                              {"Accept-Language", "fr-FR,fr"},  {"X-Trace", "one"},
                              {"Authorization", "Crv_v1 t"},    {"X-Trace", "two"},
                              {"Content-Type", "application/json"}};
  const std::string body = R"({"name":"screen","id":7})";
  RawResponse response = Send("POST", "/tracking/v1/events?batch=1", headers, body);
  ASSERT_EQ(response.status, 200) << response.body;

  ASSERT_EQ(emulator_->Requests().size(), 1u);
  const RecordedRequest recorded = emulator_->Requests()[0];
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.target, "/tracking/v1/events?batch=1");
  EXPECT_EQ(recorded.body, body);
  EXPECT_EQ(recorded.route, "tracking");
  EXPECT_EQ(recorded.status, 200);
  // The list is in wire order: Host, the seven headers above, then Content-Length (24 for this
  // body) and Connection, ten pairs in all.
  HeaderList expected = {{"Host", "127.0.0.1"}};
  expected.insert(expected.end(), headers.begin(), headers.end());
  expected.emplace_back("Content-Length", std::to_string(body.size()));
  expected.emplace_back("Connection", "close");
  HeaderList got;
  for (const HttpHeader& h : recorded.headers) got.emplace_back(h.name, h.value);
  EXPECT_EQ(got, expected);

  // The admin view shows the same list of pairs, in the same order.
  JSONPtr log = ParseBody(Send("GET", "/_admin/requests", {}));
  ASSERT_TRUE(log && log->IsArray());
  // Still one entry, so the GET that fetched the log did not add itself.
  ASSERT_EQ(log->Elements().size(), 1u);
  JSONPtr pairs = log->Elements()[0]->GetField("headers");
  ASSERT_EQ(pairs->Elements().size(), expected.size());
  // Pairs are two-element arrays, name first, which lets X-Trace appear twice.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pairs->Elements()[i]->Elements()[0]->StringValue(), expected[i].first);
    EXPECT_EQ(pairs->Elements()[i]->Elements()[1]->StringValue(), expected[i].second);
  }
}

TEST_F(RecordingTest, EveryServiceRequestIsRecordedButAdminOnesAreNot) {
  Send("GET", "/songdb/v1/songs", {});           // refused, still recorded
  Send("GET", "/nowhere", {});                   // unknown, still recorded
  Send("GET", "/_admin/consoles", {});
  Send("DELETE", "/_admin/faults", {});
  auto requests = emulator_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].status, 400);
  EXPECT_EQ(requests[0].route, "songs");
  EXPECT_EQ(requests[1].status, 404);
  EXPECT_EQ(requests[1].route, "");
  // Ids are consecutive, so a refused request uses up one number like any other.
  EXPECT_EQ(requests[1].id, requests[0].id + 1);

  EXPECT_EQ(Send("DELETE", "/_admin/requests", {}).status, 200);
  EXPECT_TRUE(emulator_->Requests().empty());
}

// The program itself: the address line, signals and --record.
TEST(ServiceEmulatorProgram, ServesUntilSignalledAndWritesTheRecord) {
  kx::testing::TempDir dir;
  std::string record = (dir.path() / "requests.json").string();
  std::string program = std::string(kx::testing::BinaryDir()) + "/tools/service-emulator/kx-service-emulator";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in this order: its stdout becomes the pipe, then it drops the
  // read end.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {program, "--port", "0", "--record", record, "--fault", "songs=503"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0) << program;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, fgets sees end of file instead of blocking if the child
  // dies early.
  close(out[1]);

  FILE* stream = fdopen(out[0], "r");
  char line[256] = {0};
  // Waiting for this line is also the wait for the server to be ready.
  ASSERT_TRUE(fgets(line, sizeof(line), stream));
  std::string text(line);
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
  uint16_t port = static_cast<uint16_t>(std::stoi(text.substr(prefix.size())));

  RawResponse songs = Exchange(port, MakeRequest("GET", "/songdb/v1/songs", {{"X-Order", "1"}}));
  // The request lacks the session headers, yet the --fault answer comes instead of a 400.
  EXPECT_EQ(songs.status, 503);

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fclose(stream);
  // A normal exit shows the program handled SIGTERM; an unhandled one would make this false.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::ifstream in(record);
  std::stringstream content;
  content << in.rdbuf();
  JSONPtr log = LightJSON::JSON::TryParse(content.str());
  ASSERT_TRUE(log && log->IsArray()) << content.str();
  ASSERT_EQ(log->Elements().size(), 1u);
  EXPECT_EQ(log->Elements()[0]->GetFieldAsString("target"), "/songdb/v1/songs");
  EXPECT_EQ(log->Elements()[0]->GetFieldAsNumber("status"), 503);
}

}  // namespace
}  // namespace kx::service_emulator::test
