/*
 * Sends real HTTP requests, mostly to the local emulator, and steps the frame loop until the
 * returned promises settle. A transfer runs on its own thread; the frame loop then picks up the
 * answer, holds it for the settle delay and resolves the promise whatever the status. When no
 * answer comes, the promise is rejected with no error value. Watch turns a promise into an outcome
 * that can be polled, while the emulator holds the faults to play and the requests it received.
 */
#include "online/http/http_engine_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/online_test_support.h"
#include "platform/log/log.h"
#include "testing/counting_waker.h"

namespace kx {
namespace {

using online_testing::RecordedHeader;
using online_testing::Watch;

class HttpEnginePlatformTest : public online_testing::OnlineTest {
 protected:
  std::string Url(const std::string& path) { return Emulator().BaseUrl() + path; }
};

TEST_F(HttpEnginePlatformTest, AnswersResolveWhateverTheirStatusOneSecondLater) {
  HttpEngine_Platform client;
  for (const char* fault : {"none", "404", "503"}) {
    SCOPED_TRACE(fault);
    Emulator().SetFault("songs", fault);
    HttpRequest request(Url("songdb/v1/songs"));
    request.FailFromStatusCode = true;  // not consulted
    // Negative stands for "not seen yet", so the predicate below stores the time once and later
    // polls leave it alone.
    double arrived = -1;
    auto promise = client.Execute(request);
    auto outcome = Watch(promise);
    // The answer is in once the emulator recorded its status.
    ASSERT_TRUE(driver.RunUntil(
        [&] {
          auto all = Emulator().Requests();
          // A request is listed before it is answered, with status 0 until then. The time is taken
          // at a poll, which can fall slightly after the real arrival; the 0.05 allowance below
          // absorbs that.
          if (arrived < 0 && !all.empty() && all.back().status != 0) arrived = engine.clock().time;
          return outcome->settled();
        },
        10));
    ASSERT_TRUE(outcome->resolved);
    int expected = std::string(fault) == "none" ? 400 : std::stoi(fault);  // none: no Crv-AppId
    EXPECT_EQ(outcome->value->StatusCode, expected);
    ASSERT_TRUE(outcome->value->Body);
    EXPECT_FALSE(outcome->value->Body->GetFieldAsString("errorCode").empty());
    // Resolved no sooner than the settle delay after the answer.
    EXPECT_GE(engine.clock().time - arrived, HttpEngine_Platform::kSettleDelaySeconds - 0.05);
    // Otherwise the next round would find this answered request at the back of the list and take
    // its arrival time too early.
    Emulator().ClearRequests();
  }
}

// The transfer ends on its own thread: it wakes a sleeping frame loop, and
// the settle delay that follows is a deadline rather than frames.
TEST_F(HttpEnginePlatformTest, AnAnswerWakesTheFrameLoopAndThenWaitsOnATimer) {
  HttpEngine_Platform client;
  ::kx::testing::CountingWaker wakes;
  auto outcome = Watch(client.Execute(HttpRequest(Url("songdb/v1/songs"))));
  EXPECT_EQ(engine.SecondsToNextFrame(), 0) << "the answer is watched for";
  ASSERT_TRUE(wakes.WaitFor([&] { return wakes.wakes() >= 1; }));
  // One step is enough to notice the finished transfer. It starts the settle delay but must not
  // resolve the promise yet.
  driver.Step();
  ASSERT_FALSE(outcome->settled());
  std::string demands;
  // Any other demand for frames would shorten the wait, so the failure message names everyone who
  // asked.
  for (const std::string& who : engine.FrameDemands()) demands += who + "; ";
  EXPECT_NEAR(engine.SecondsToNextFrame(), HttpEngine_Platform::kSettleDelaySeconds, 0.05) << demands;
  ASSERT_TRUE(Settle(outcome));
}

TEST_F(HttpEnginePlatformTest, ABodyMakesAPostAndWithoutOneTheVerbIsGet) {
  HttpEngine_Platform client;
  HttpRequest put(Url("ugc/v2/ugcs/u1/like"));
  // PostData alone decides the verb: this Put without a body goes out as GET, and the Get with a
  // body below goes out as POST.
  put.Method = HttpMethod::Put;
  auto first = Watch(client.Execute(put));
  ASSERT_TRUE(Settle(first));

  HttpRequest withBody(Url("sessions/v1/initiate-punch-pairing"));
  withBody.Method = HttpMethod::Get;
  withBody.PostData = LightJSON::JSON::Object();
  withBody.PostData->SetField("pairingCode", "1");
  auto second = Watch(client.Execute(withBody));
  ASSERT_TRUE(Settle(second));

  auto recorded = Emulator().Requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].method, "GET");
  EXPECT_EQ(RecordedHeader(recorded[0], "Content-Type"), nullptr);
  EXPECT_EQ(recorded[1].method, "POST");
  EXPECT_EQ(recorded[1].body, R"({"pairingCode":"1"})");
  EXPECT_EQ(*RecordedHeader(recorded[1], "Content-Type"), "application/json");
  for (const auto& request : recorded) {
    // Asserted first because the next line dereferences the pointer, which is null for an absent
    // header.
    ASSERT_TRUE(RecordedHeader(request, "Connection"));
    EXPECT_EQ(*RecordedHeader(request, "Connection"), "close");
  }
}

TEST_F(HttpEnginePlatformTest, HeadersAreLoggedWithoutTheSessionCredentials) {
  HttpEngine_Platform client;
  HttpRequest request(Url("songdb/v1/songs"));
  request.Headers.Set("Crv-AppId", "app");
  request.Headers.Set("Authorization", "Crv_v1 secret-ticket");
  request.Headers.Set("Crv-SessionId", "secret-session");
  log::LogCapture capture;
  auto outcome = Watch(client.Execute(request));
  ASSERT_TRUE(Settle(outcome));
  EXPECT_TRUE(capture.Has(log::Level::Info, "[HTTP] Starting " + request.Url));
  EXPECT_TRUE(capture.Has(log::Level::Info, "[HTTP] Crv-AppId: app"));
  EXPECT_TRUE(capture.Has(log::Level::Info, "[HTTP] Authorization: <redacted>"));
  EXPECT_TRUE(capture.Has(log::Level::Info, "[HTTP] Crv-SessionId: <redacted>"));
  // Both credentials contain this word, so a leak in any captured line is caught, not just in the
  // header lines.
  EXPECT_EQ(capture.Count("secret"), 0u);
  // The values still reach the service.
  EXPECT_EQ(*RecordedHeader(Emulator().Requests().at(0), "Authorization"), "Crv_v1 secret-ticket");
}

TEST_F(HttpEnginePlatformTest, NoAnswerRejectsWithoutAValue) {
  HttpEngineSettings settings;
  // Far below the ten seconds allowed for the wait, so it is the engine's own timeout that ends
  // the unanswered request.
  settings.timeoutSeconds = 0.5;
  HttpEngine_Platform client(settings);
  Emulator().SetFault("songs", "never");
  auto timedOut = Watch(client.Execute(HttpRequest(Url("songdb/v1/songs"))));
  auto refused = Watch(client.Execute(HttpRequest("http://127.0.0.1:1/songdb/v1/songs")));
  ASSERT_TRUE(driver.RunUntil([&] { return timedOut->settled() && refused->settled(); }, 10));
  for (const auto& outcome : {timedOut, refused}) {
    EXPECT_TRUE(outcome->rejected);
    // A timeout and a refused connection look the same to the caller: neither carries a value.
    EXPECT_FALSE(outcome->error.has_value());
  }
}

TEST_F(HttpEnginePlatformTest, DestroyingTheEngineStopsItsTransfers) {
  Emulator().SetFault("songs", "never");
  auto client = std::make_unique<HttpEngine_Platform>();
  auto outcome = Watch(client->Execute(HttpRequest(Url("songdb/v1/songs"))));
  // Makes sure the transfer is under way, so that the engine is destroyed in the middle of it and
  // not before it began.
  ASSERT_TRUE(Emulator().WaitForRequests(1, std::chrono::seconds(5)));
  client.reset();  // joins the worker, which gives up at once
  // The promise outlives its engine and must still settle, or its callers would wait forever.
  ASSERT_TRUE(Settle(outcome, 5));
  EXPECT_TRUE(outcome->rejected);
}

}  // namespace
}  // namespace kx
