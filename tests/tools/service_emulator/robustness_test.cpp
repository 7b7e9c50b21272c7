/*
 * Gives the emulator broken, partial, pipelined and encrypted traffic and checks that it answers,
 * logs and goes on serving. Raw bytes go through Exchange for a single round trip, or through a
 * RawConnection where the test controls when data is sent and when the peer leaves. Tests that
 * need a short read limit or TLS fill an EmulatorOptions and call Start before they connect, so
 * that port() and emulator_ belong to the emulator with those options. The TLS test uses libcurl
 * as an independent client.
 */
#include <curl/curl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "emulator_fixture.h"
#include "testing/temp_dir.h"

namespace kx::service_emulator::test {
namespace {

using std::chrono::milliseconds;

class RobustnessTest : public EmulatorTest {};

// The body case declares 64 * 1024 + 1 = 65537 bytes and sends none, so its 413 has to come from
// the declared length alone. The two escape cases are well-formed HTTP and fail later, when the
// target is decoded: neither %zz nor %g is a pair of hex digits.
TEST_F(RobustnessTest, BrokenRequestsAreAnsweredAndLogged) {
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"not HTTP", "HELLO THERE\r\n\r\n", 400},
      {"bad version", "GET / HTTP/9\r\n\r\n", 400},
      {"bad content length", "POST /tracking/v1/events HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
      {"body over the limit",
       "POST /tracking/v1/events HTTP/1.1\r\nContent-Length: " + std::to_string(64 * 1024 + 1) + "\r\n\r\n", 413},
      {"header over the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"broken query escape", MakeRequest("GET", "/sessions/v1/pairing-info?code=%zz", {}), 400},
      {"broken path escape", MakeRequest("GET", "/songdb/v1/so%g", {}), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawResponse response = Exchange(port(), c.bytes);
    EXPECT_EQ(response.status, c.status);
  }
  EXPECT_TRUE(lines_.Contains("malformed request from 127.0.0.1:"));
  EXPECT_TRUE(lines_.Contains("malformed query"));
  EXPECT_TRUE(lines_.Contains("malformed path"));
  // Still serving.
  EXPECT_EQ(Send("GET", "/profile/?action=register&productid=1&deviceuid=d&gcm_regid=t", {}).status, 200);
}

TEST_F(RobustnessTest, PeerLeavingHalfwayDoesNotHurt) {
  {
    // The scope ends the connection after 4 of the 100 promised body bytes.
    RawConnection partial(port());
    ASSERT_TRUE(partial.Send("POST /tracking/v1/events HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"na"));
  }
  {
    RawConnection silent(port());
  }
  EXPECT_EQ(Send("GET", "/nowhere", {}).status, 404);
}

TEST_F(RobustnessTest, IncompleteRequestIsDroppedAfterTheReadLimit) {
  EmulatorOptions options;
  options.readTimeout = milliseconds(100);
  Start(options);
  RawConnection slow(port());
  // The blank line that ends the headers is missing, so this request stays incomplete.
  ASSERT_TRUE(slow.Send("GET /songdb/v1/songs HTTP/1.1\r\nHost: x\r\n"));
  // 3000 ms is an upper bound for slow machines; the limit under test is 100 ms.
  EXPECT_TRUE(slow.WaitClosed(milliseconds(3000)));
  EXPECT_TRUE(lines_.WaitFor("not complete within 100 ms"));
}

TEST_F(RobustnessTest, KeepAliveServesPipelinedRequests) {
  std::string session = OpenSession();
  RawConnection connection(port());
  // All three requests leave in one write and must be answered in order. The last one omits the
  // keep-alive argument, which is why the connection closes after it.
  ASSERT_TRUE(connection.Send(MakeRequest("GET", "/songdb/v1/songs", SessionHeaders(session), "", true) +
                              MakeRequest("GET", "/nowhere", {}, "", true) +
                              MakeRequest("GET", "/customizable-itemdb/v1/items", SessionHeaders(session))));
  EXPECT_EQ(connection.Read().status, 200);
  EXPECT_EQ(connection.Read().status, 404);
  RawResponse last = connection.Read();
  EXPECT_EQ(last.status, 200);
  EXPECT_TRUE(ParseBody(last)->HasField("avatars"));
  EXPECT_TRUE(connection.WaitClosed(milliseconds(2000)));
}

TEST_F(RobustnessTest, ExpectContinueIsHonoured) {
  const std::string body = R"({"name":"e"})";
  RawConnection connection(port());
  HeaderList headers = JsonBodyHeaders({{"Crv-AppId", kAppId}, {"Authorization", "Crv_v1 t"}});
  headers.emplace_back("Expect", "100-continue");
  // Set by hand because the 12-byte body is sent separately, after the interim answer.
  headers.emplace_back("Content-Length", std::to_string(body.size()));
  ASSERT_TRUE(connection.Send(MakeRequest("POST", "/tracking/v1/events", headers)));
  EXPECT_EQ(connection.Read().status, 100);
  ASSERT_TRUE(connection.Send(body));
  EXPECT_EQ(connection.Read().status, 200);
}

TEST_F(RobustnessTest, HostOffLoopbackIsRefused) {
  EmulatorOptions options;
  options.host = "0.0.0.0";
  ServiceEmulator emulator(options);
  std::string error;
  EXPECT_FALSE(emulator.Start(&error));
  EXPECT_NE(error.find("loopback"), std::string::npos);
}

// libcurl may deliver a body in several pieces, hence the append. Returning anything but the byte
// count makes it abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

TEST_F(RobustnessTest, TlsWithTheWrittenCertificate) {
  kx::testing::TempDir dir;
  EmulatorOptions options;
  options.tls = true;
  options.certOut = (dir.path() / "emulator.pem").string();
  Start(options);
  ASSERT_EQ(emulator_->BaseUrl().substr(0, 8), "https://");
  std::ifstream in(options.certOut);
  std::stringstream pem;
  pem << in.rdbuf();
  EXPECT_EQ(pem.str(), emulator_->CertificatePem());
  EXPECT_NE(pem.str().find("BEGIN CERTIFICATE"), std::string::npos);

  // Verified against the written certificate, host name checks included.
  CURL* curl = curl_easy_init();
  ASSERT_TRUE(curl);
  std::string body;
  std::string url = emulator_->BaseUrl() + "profile/?action=register&productid=632&deviceuid=d&gcm_regid=t";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // This file replaces the default CA bundle, so CURLE_OK means the certificate verified against
  // it.
  curl_easy_setopt(curl, CURLOPT_CAINFO, options.certOut.c_str());
  // Keeps a proxy set in the environment from taking the loopback request.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // Read before the cleanup, which frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  ASSERT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(ParseBody(RawResponse{true, false, false, 200, {}, body})->GetFieldAsString("status"), "registered");

  // A plain-text request on the TLS port gets no HTTP answer.
  RawResponse plain = Exchange(port(), MakeRequest("GET", "/nowhere", {}), milliseconds(2000));
  EXPECT_FALSE(plain.answered);
}

}  // namespace
}  // namespace kx::service_emulator::test
