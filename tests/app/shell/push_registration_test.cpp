// The push path end to end: the real app against the real controller-service
// emulator, which records what reached it.
#include <curl/curl.h>

#include <chrono>
#include <thread>

#include "app_process_fixture.h"

namespace kx::shell_testing {
namespace {

using ::testing::HasSubstr;

// Runs the app against the controller-service emulator and checks what arrived there, what the app
// logged and which events it printed. Small libcurl helpers talk to the emulator's _admin pages,
// where recorded requests are read and cleared between launches and faults are set and lifted
// around a running app. StartService has to come before these steps, because serviceUrl_ is used
// both in the app's arguments and in the admin addresses.
std::string Get(const std::string& url) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // libcurl may hand over the body in several pieces, so each is appended, and returning a count
  // other than size * count would abort the transfer. The + turns the lambda into a plain function
  // pointer, which the variadic curl_easy_setopt needs.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // A failed transfer is not reported from here; it shows as an empty or short body when the
  // caller searches or parses it.
  curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return body;
}

// True means that the transfer completed, whatever the HTTP status; Post also asks for a 200.
bool Delete(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // Swallows the answer, which libcurl would otherwise write to stdout among the test's own
  // output.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  const bool ok = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_cleanup(curl);
  return ok;
}

bool Post(const std::string& url, const std::string& json) {
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer here, so json must stay alive until the transfer is over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  long status = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  // The request uses this list without copying it, so it is freed only after curl_easy_perform has
  // returned.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

class PushRegistrationTest : public AppProcessTest {
 protected:
  // Polls the app's log (stderr has no line waiting of its own).
  bool WaitForLog(const std::string& fragment, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (app_->Stderr().find(fragment) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look catches a fragment that was logged during the final 50 ms sleep.
    return app_->Stderr().find(fragment) != std::string::npos;
  }
};

TEST_F(PushRegistrationTest, TheTokenIsRegisteredAndCarriedByTheNextSessionRequest) {
  auto service = StartService("[]");
  // The first launch gets its token a few frames in, after its controller
  // session may already be open; the next launch has it from the start.
  RunApp({"--headless", "--service-url", serviceUrl_, "--discover", "--pairing-code", "123456", "--for", "6"});
  const std::string first = Get(serviceUrl_ + "_admin/requests");
  ASSERT_THAT(first, HasSubstr("gcm_regid=")) << Diagnostics();
  // Clears the record, so the requests read below come from the second launch alone.
  ASSERT_TRUE(Delete(serviceUrl_ + "_admin/requests"));
  // The pairing-code lookup makes the app open its controller session.
  RunApp({"--headless", "--service-url", serviceUrl_, "--discover", "--pairing-code", "123456", "--events",
          "--opened-by-notification", R"({"payload":"new songs","haldenNotificationId":"n-9"})", "--for", "10"});
  JSONPtr requests = JSON::TryParse(Get(serviceUrl_ + "_admin/requests"));
  ASSERT_TRUE(requests && requests->IsArray()) << Diagnostics();

  std::string token;
  std::vector<std::string> sessionTokens;

  for (const JSONPtr& r : requests->Elements()) {
    const std::string route = r->GetFieldAsString("route");
    if (route == "push-register") {
      const std::string target = r->GetFieldAsString("target");
      EXPECT_THAT(target, HasSubstr("action=register&productid=632&deviceuid="));
      EXPECT_EQ(r->GetFieldAsNumber("status"), 200);
      const size_t at = target.find("&gcm_regid=");
      ASSERT_NE(at, std::string::npos) << target;
      // "&gcm_regid=" is 11 characters long, so a target ending in "&gcm_regid=abc" gives "abc".
      // The token is taken up to the end of the target.
      token = target.substr(at + 11);
    } else if (route == "session") {
      JSONPtr body = JSON::TryParse(r->GetFieldAsString("body"));
      // An unreadable body is stored as an empty token, so the session still counts and, if it is
      // the last one, fails the comparison with the registered token.
      sessionTokens.push_back(body && body->IsObject()
                                  ? body->GetFieldAsObject("mobileInfo")->GetFieldAsString("firstPartyToken")
                                  : "");
    }
  }
  ASSERT_FALSE(token.empty()) << "no registration reached the service" << Diagnostics();
  ASSERT_FALSE(sessionTokens.empty()) << Diagnostics();
  EXPECT_EQ(sessionTokens.back(), token);
  EXPECT_THAT(app_->Stderr(), HasSubstr("Associated payload string: new songs. Halden notification ID: n-9"));
  // The launch is reported to the usage statistics as "push.notifications".
  bool launchReported = false;
  for (const JSONPtr& e : Events()) {
    launchReported = launchReported || (e->GetFieldAsString("event") == "Statistics" &&
                                        e->GetFieldAsString("tag") == "push.notifications" &&
                                        e->GetFieldAsObject("data")->GetFieldAsString("ID") == "n-9" &&
                                        e->GetFieldAsObject("data")->GetFieldAsString("title") == "new songs");
  }
  EXPECT_TRUE(launchReported) << Diagnostics();
}

// The service refuses every controller session at launch: the launch event
// cannot be sent then, and reaches the online SDK once the player's next
// step (opening the settings) finds the service answering again.
TEST_F(PushRegistrationTest, ALaunchBeforeAnyOnlineSessionIsSentOnceOneOpens) {
  auto service = StartService("[]");
  // The fault is set before the app starts; otherwise its first session could open and the launch
  // event would have no reason to wait.
  ASSERT_TRUE(Post(serviceUrl_ + "_admin/faults", R"({"session": "503"})"));
  // StartApp leaves the app running, so the test can lift the fault and write further script lines
  // to its input.
  app_ = StartApp({"--headless", "--real-time", "--service-url", serviceUrl_, "--events", "--opened-by-notification",
                   R"({"payload":"new songs","haldenNotificationId":"n-9"})", "--for", "60"});
  const std::string delivered = R"(pushEvent - "push.notifications")";
  // Seeing this log line first gives the next check its meaning: the app has already dealt with
  // the launch, and still nothing was delivered.
  ASSERT_TRUE(WaitForLog("the launch of n-9 is kept until there is one", 20s)) << Diagnostics();
  EXPECT_EQ(app_->Stderr().find(delivered), std::string::npos);
  ASSERT_TRUE(Delete(serviceUrl_ + "_admin/faults"));
  ASSERT_TRUE(app_->Write("expect-screen LandingScreen\ntap SettingsBtn\n"));
  EXPECT_TRUE(WaitForLog(delivered, 20s)) << Diagnostics();
  // Sent once: no copy was left behind.
  const std::string log = app_->Stderr();
  // The first and the last occurrence are at the same place only if the text does not appear
  // twice.
  EXPECT_EQ(log.find(delivered), log.rfind(delivered)) << Diagnostics();
  app_->Signal(SIGTERM);
  EXPECT_TRUE(app_->Wait(kRunLimit));
}

// Needs no service, since the run is expected to end with status 2 over its arguments. "{nope"
// opens like an object but does not parse.
TEST_F(PushRegistrationTest, ALaunchNotificationThatIsNotJsonIsABadCommandLine) {
  EXPECT_EQ(RunApp({"--headless", "--opened-by-notification", "{nope"}), 2);
  EXPECT_THAT(app_->Stderr(), HasSubstr("--opened-by-notification wants a JSON object"));
}

}  // namespace
}  // namespace kx::shell_testing
