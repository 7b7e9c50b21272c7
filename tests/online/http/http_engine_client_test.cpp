/*
 * Exercises the libcurl-backed HTTP client over real sockets: how statuses and transport failures
 * become resolved or rejected promises, what goes out on the wire and what is logged. Most tests
 * send to the emulator, with a fault set beforehand where the answer must go wrong. Others use a
 * raw listening socket or a small server thread that returns fixed bytes. Results are delivered on
 * the frame thread, so a test has to step the driver or settle the outcome before reading it.
 * AbortAll() is different and rejects before it returns.
 */
#include "online/http/http_engine_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "online/http/curl_support.h"
#include "online/online_test_support.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using online_testing::RecordedHeader;
using online_testing::Watch;

class HttpEngineClientTest : public online_testing::OnlineTest {
 protected:
  // The base URL already ends in a slash, so paths are given without a leading one.
  std::string Url(const std::string& path) { return Emulator().BaseUrl() + path; }
  // A request that resolves whatever the status (the emulator refuses
  // requests without a controller session).
  HttpRequest AnyStatus(const std::string& path) {
    HttpRequest request(Url(path));
    request.FailFromStatusCode = false;
    return request;
  }

  // Drives frames until the promise has settled either way. The caller still has to check whether
  // it resolved or was rejected.
  std::shared_ptr<online_testing::Outcome<HttpResponse>> Run(HttpEngine_Client& client, const HttpRequest& request) {
    auto outcome = Watch(client.Execute(request));
    EXPECT_TRUE(Settle(outcome));
    return outcome;
  }
};

TEST(HttpRequestStateTest, LibcurlOutcomesMapOntoRequestStates) {
  using http_detail::RequestStateFromCurl;
  // The second argument decides only between the two kinds of time-out: false means that the
  // connection was never made, true that it was made and the answer did not come in time.
  EXPECT_EQ(RequestStateFromCurl(CURLE_OK, true), HttpRequestState::Finished);
  EXPECT_EQ(RequestStateFromCurl(CURLE_OPERATION_TIMEDOUT, false), HttpRequestState::ConnectionTimedOut);
  EXPECT_EQ(RequestStateFromCurl(CURLE_OPERATION_TIMEDOUT, true), HttpRequestState::TimedOut);
  EXPECT_EQ(RequestStateFromCurl(CURLE_ABORTED_BY_CALLBACK, true), HttpRequestState::Aborted);
  for (CURLcode code : {CURLE_COULDNT_CONNECT, CURLE_COULDNT_RESOLVE_HOST, CURLE_PEER_FAILED_VERIFICATION,
                        CURLE_RECV_ERROR, CURLE_GOT_NOTHING, CURLE_UNSUPPORTED_PROTOCOL}) {
    EXPECT_EQ(RequestStateFromCurl(code, false), HttpRequestState::Error) << code;
  }
  EXPECT_EQ(HttpRequestStateName(HttpRequestState::ConnectionTimedOut), "ConnectionTimedOut");
  EXPECT_EQ(HttpMethodName(HttpMethod::Delete), "DELETE");
}

TEST(HttpHeaderReadingTest, TheFirstValueOfTheLastResponseIsKept) {
  HttpHeaders headers;
  // Feeds the lines one at a time. The second status line discards X-Early, "set-cookie" is a
  // repeat of "Set-Cookie" because names ignore case, and the spaces around "X-Spaced" and its
  // value are trimmed. The lines without a name or a colon add nothing.
  for (const char* line : {"HTTP/1.1 100 Continue\r\n", "X-Early: 1\r\n", "HTTP/1.1 200 OK\r\n",
                           "Set-Cookie: a=1\r\n", "set-cookie: b=2\r\n", "X-Spaced :  v  \r\n", ": nameless\r\n",
                           "no colon\r\n", "\r\n"}) {
    http_detail::ReadHeaderLine(line, headers);
  }
  EXPECT_EQ(headers.entries(), (std::vector<HttpHeaders::Entry>{{"Set-Cookie", "a=1"}, {"X-Spaced", "v"}}));
}

TEST_F(HttpEngineClientTest, StatusesResolveOrRejectByTheSuccessRule) {
  HttpEngine_Client client;
  struct Case {
    const char* fault;
    bool failFromStatusCode;
    bool resolves;
    int status;
  };
  // With the flag set, 204 and 304 still resolve while 4xx and 5xx are rejected. With it cleared,
  // the 404 and the 500 resolve too.
  const Case cases[] = {
      {"404", true, false, 404}, {"404", false, true, 404}, {"304", true, true, 304},
      {"503", true, false, 503}, {"400", true, false, 400}, {"500", false, true, 500},
      {"204", true, true, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.failFromStatusCode ? " failing" : " not failing"));
    Emulator().SetFault("pairing-info", c.fault);
    HttpRequest request(Url("sessions/v1/pairing-info?code=123456"));
    request.FailFromStatusCode = c.failFromStatusCode;
    log::LogCapture capture;
    auto outcome = Run(client, request);
    if (c.resolves) {
      ASSERT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
      EXPECT_EQ(outcome->value->StatusCode, c.status);
      if (c.status >= 400) {
        // The error answer is parsed like any other.
        ASSERT_TRUE(outcome->value->Body);
        EXPECT_EQ(outcome->value->Body->GetFieldAsString("errorCode"), "InjectedFault");
        EXPECT_EQ(*outcome->value->Headers.Find("content-type"), "application/json");
      } else {
        // 204 and 304 come without content, and the body is then a null pointer, not an empty
        // object. Callers must test it before use.
        EXPECT_EQ(outcome->value->Body, nullptr);
      }
    } else {
      ASSERT_TRUE(outcome->rejected);
      // A rejected status still counts as Finished, because the exchange itself worked. That is
      // how a caller tells a refusal by the service from a transport failure.
      EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, c.status));
      EXPECT_TRUE(capture.Contains("[HTTP] GET " + request.Url + " (" + std::to_string(c.status) + "): {"));
    }
  }
}

TEST_F(HttpEngineClientTest, ANeverAnsweringServiceTimesOutWithoutAStatus) {
  HttpEngineSettings settings;
  settings.timeoutSeconds = 0.5;
  HttpEngine_Client client(settings);
  Emulator().SetFault("songs", "never");
  HttpRequest request(Url("songdb/v1/songs"));
  log::LogCapture capture;
  auto outcome = Run(client, request);
  ASSERT_TRUE(outcome->rejected);
  auto code = outcome->code();
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->state() == HttpRequestState::TimedOut || code->state() == HttpRequestState::ConnectionTimedOut)
      << code->reqState;
  // -1 is the status when no answer came, so it cannot be mistaken for a real HTTP status.
  EXPECT_EQ(code->statusCode, -1);
  EXPECT_TRUE(capture.Has(log::Level::Error, "[HTTP] GET " + request.Url + " (" +
                                                 std::string(HttpRequestStateName(code->state())) + ")"));
  // A time-out must also take the request off the in-flight list.
  EXPECT_EQ(client.InFlightCount(), 0u);
}

TEST_F(HttpEngineClientTest, AServerThatNeverAcceptsGivesAConnectionTimeOut) {
  // A listening socket whose queue is full: the kernel drops further SYNs,
  // so the connection is never made.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t length = sizeof(address);
  // The socket was bound to port 0, which lets the kernel choose a free one. This reads the choice
  // back for the fillers and for the URL.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hold up the test.
    // The result is ignored, since the attempts only have to occupy the queue.
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers.push_back(filler);
  }
  HttpEngineSettings settings;
  settings.timeoutSeconds = 0.5;
  HttpEngine_Client client(settings);
  HttpRequest request("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/songdb/v1/songs");
  auto outcome = Run(client, request);
  ASSERT_TRUE(outcome->rejected);
  auto code = outcome->code();
  ASSERT_TRUE(code);
  // Which of the two the kernel produces depends on its backlog rules.
  EXPECT_TRUE(code->state() == HttpRequestState::ConnectionTimedOut || code->state() == HttpRequestState::TimedOut)
      << code->reqState;
  EXPECT_EQ(code->statusCode, -1);
  for (int filler : fillers) close(filler);
  close(listener);
}

TEST_F(HttpEngineClientTest, TransportFailuresAndAbortsRejectWithoutAStatus) {
  HttpEngine_Client client;
  // Port 1 on loopback has no listener: refused.
  auto refused = Run(client, HttpRequest("http://127.0.0.1:1/songdb/v1/songs"));
  // A refused connection is an Error and not a time-out: the kernel answers at once that nobody
  // listens.
  EXPECT_EQ(refused->code(), HTTPReqStateStatusCode(HttpRequestState::Error, -1));

  Emulator().SetFault("songs", "close");
  auto dropped = Run(client, HttpRequest(Url("songdb/v1/songs")));
  EXPECT_EQ(dropped->code(), HTTPReqStateStatusCode(HttpRequestState::Error, -1));

  // Only http and https are spoken.
  auto file = Run(client, HttpRequest("file:///etc/hostname"));
  EXPECT_EQ(file->code(), HTTPReqStateStatusCode(HttpRequestState::Error, -1));

  Emulator().SetFault("songs", "never");
  log::LogCapture capture;
  // Watched directly instead of through Run(), which would wait for an answer that never comes.
  auto aborted = Watch(client.Execute(HttpRequest(Url("songdb/v1/songs"))));
  // Lets some frames pass so that the request is under way when it is aborted.
  driver.StepSeconds(0.1);
  EXPECT_EQ(client.InFlightCount(), 1u);
  client.AbortAll();
  // Checked without another step: AbortAll() settles the promises itself.
  EXPECT_EQ(aborted->code(), HTTPReqStateStatusCode(HttpRequestState::Aborted, -1));
  EXPECT_TRUE(capture.Has(log::Level::Error, "[HTTP] GET " + Url("songdb/v1/songs") + " (Aborted)"));
}

TEST_F(HttpEngineClientTest, VerbsAndBodiesReachTheWireAsAsked) {
  HttpEngine_Client client;
  struct Case {
    HttpMethod method;
    bool body;
    const char* wireMethod;
  };
  // The last case casts in the value 9, which must go out as a GET. A POST without a body is
  // listed as well, to show that it sends no content type.
  for (const Case& c : {Case{HttpMethod::Get, false, "GET"}, Case{HttpMethod::Post, false, "POST"},
                        Case{HttpMethod::Post, true, "POST"}, Case{HttpMethod::Put, false, "PUT"},
                        Case{HttpMethod::Delete, false, "DELETE"}, Case{static_cast<HttpMethod>(9), false, "GET"}}) {
    SCOPED_TRACE(std::string(c.wireMethod) + (c.body ? " with body" : ""));
    // Each pass expects exactly one recorded request, so those of the pass before have to go.
    Emulator().ClearRequests();
    HttpRequest request(Url("ugc/v2/ugcs/u1/like"));
    request.Method = c.method;
    if (c.body) {
      request.PostData = LightJSON::JSON::Object();
      request.PostData->SetField("text", "é");
    }
    // The outcome is not looked at, since the emulator may refuse the request. What it recorded is
    // the subject here.
    Run(client, request);
    ASSERT_EQ(Emulator().Requests().size(), 1u);
    auto recorded = Emulator().Requests()[0];
    EXPECT_EQ(recorded.method, c.wireMethod);
    if (c.body) {
      EXPECT_EQ(recorded.body, "{\"text\":\"é\"}");
      ASSERT_TRUE(RecordedHeader(recorded, "Content-Type"));
      EXPECT_EQ(*RecordedHeader(recorded, "Content-Type"), "application/json");
    } else {
      EXPECT_TRUE(recorded.body.empty());
      EXPECT_EQ(RecordedHeader(recorded, "Content-Type"), nullptr);
    }
    // libcurl can add an Expect header to requests with a body on its own, which costs a wait for
    // the server's interim answer.
    EXPECT_EQ(RecordedHeader(recorded, "Expect"), nullptr);
  }
}

TEST_F(HttpEngineClientTest, AHeaderThatWouldSplitTheRequestIsLeftOut) {
  HttpEngine_Client client;
  HttpRequest request(Url("songdb/v1/songs"));
  request.Headers.Set("X-Good", "1");
  // Sent as it is, the line break would end this header and make the rest a header of its own. The
  // whole header is dropped, not shortened, and the request still goes out with the others.
  request.Headers.Set("X-Bad", "1\r\nX-Injected: 2");
  // libcurl takes "X-Empty:" as an order to remove the header, and sends one without a value only
  // when it is written "X-Empty;". The empty value therefore needs its own handling to reach the
  // wire.
  request.Headers.Set("X-Empty", "");
  log::LogCapture capture;
  Run(client, request);
  auto recorded = Emulator().Requests().at(0);
  EXPECT_NE(RecordedHeader(recorded, "X-Good"), nullptr);
  EXPECT_EQ(RecordedHeader(recorded, "X-Bad"), nullptr);
  EXPECT_EQ(RecordedHeader(recorded, "X-Injected"), nullptr);
  ASSERT_NE(RecordedHeader(recorded, "X-Empty"), nullptr);
  EXPECT_EQ(*RecordedHeader(recorded, "X-Empty"), "");
  EXPECT_TRUE(capture.Contains("header \"X-Bad\" left out"));
}

TEST_F(HttpEngineClientTest, CompletionRunsOnTheFrameThreadInALaterFrame) {
  HttpEngine_Client client;
  std::thread::id thread;
  int64_t startFrame = engine.clock().frameCount;
  // Stays -1 until the callback has run, which is also what the wait below looks for.
  int64_t frame = -1;
  auto promise = client.Execute(AnyStatus("songdb/v1/songs"));
  EXPECT_TRUE(promise.IsPending());
  promise.Then([&](const HttpResponse&) {
    thread = std::this_thread::get_id();
    frame = engine.clock().frameCount;
  });
  ASSERT_TRUE(driver.RunUntil([&] { return frame >= 0; }, 10));
  // RunUntil() steps frames on the test's own thread, so equal ids show that the callback did not
  // run on a network thread.
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_GT(frame, startFrame);
}

TEST_F(HttpEngineClientTest, HttpsIsVerifiedAgainstTheTrustStore) {
  auto& emulator = Emulator(true);
  std::string url = emulator.BaseUrl() + "songdb/v1/songs";
  ASSERT_EQ(url.rfind("https://", 0), 0u);
  {
    HttpEngineSettings trusting;
    // Trusting the emulator's own certificate file is what lets this handshake succeed.
    trusting.caFile = (dir_.path() / "emulator.pem").string();
    HttpEngine_Client client(trusting);
    HttpRequest request(url);
    // Only the handshake matters here, so a status refused by the emulator must not reject the
    // promise.
    request.FailFromStatusCode = false;
    auto outcome = Run(client, request);
    EXPECT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
  }
  {
    HttpEngineSettings system;
    system.caFile = "";
    HttpEngine_Client client(system);
    auto outcome = Run(client, HttpRequest(url));
    // The certificate is not accepted, so the exchange ends before any HTTP status and gives -1.
    EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Error, -1));
  }
}

TEST_F(HttpEngineClientTest, RequestsInFlightSettleAfterTheEngineIsGone) {
  // Holds the answer back so that the request is still open when the client is destroyed.
  Emulator().SetFault("songs", "delay:100");
  auto client = std::make_unique<HttpEngine_Client>();
  auto outcome = Watch(client->Execute(AnyStatus("songdb/v1/songs")));
  client.reset();
  ASSERT_TRUE(Settle(outcome));
  // Destroying the client does not abort its requests, so whatever completes them must not depend
  // on the client object.
  EXPECT_TRUE(outcome->resolved);
}

TEST_F(HttpEngineClientTest, ACallbackMayStartTheNextRequest) {
  HttpEngine_Client client;
  // Shared and captured by value, because the inner callbacks run after the outer one has returned
  // and its locals are gone.
  auto second = std::make_shared<online_testing::Outcome<HttpResponse>>();
  client.Execute(AnyStatus("songdb/v1/songs")).Then([&](const HttpResponse&) {
    // Starts a request while a completion is being delivered, so the client has to cope with its
    // in-flight requests changing at that moment.
    auto inner = client.Execute(AnyStatus("customizable-itemdb/v1/items"));
    inner.Then([second](const HttpResponse&) { second->resolved = true; });
    inner.Fail([second](const std::any&) { second->rejected = true; });
  });
  ASSERT_TRUE(Settle(second));
  EXPECT_EQ(Emulator().Requests().size(), 2u);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Answers each connection on 127.0.0.1 with the same bytes, once the
// request head has come, then closes it.
class CannedHttpServer {
 public:
  // The socket listens and the port is known before the thread starts. Url() is therefore valid as
  // soon as the object exists, and a client that connects early waits in the queue.
  explicit CannedHttpServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 4);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CannedHttpServer() {
    // The shutdown wakes the thread out of accept(), which then fails and ends Serve(). Closing
    // alone need not wake it on Linux, and join() would then wait forever.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sessions/v1/pairing-info"; }

 private:
  void Serve() {
    for (;;) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string head;
      char buffer[2048];
      // The search covers everything received so far, because the blank line that ends the head
      // can be split between two reads.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
      }
      size_t sent = 0;
      while (sent < answer_.size()) {
        // send() may take only part of a large answer, hence the offset. A client that refuses the
        // answer closes early, and without MSG_NOSIGNAL the resulting SIGPIPE would end the whole
        // test process.
        ssize_t n = send(client, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      close(client);
    }
  }

  std::string answer_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

std::string Answer(int status, const std::string& body, bool announceLength) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n";
  // Without a length, the closing of the connection marks the end of the body, so the client
  // cannot know the size in advance.
  head += announceLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "Connection: close\r\n";
  return head + "\r\n" + body;
}

// The JSON around the name adds 18 bytes, so 60 * 1024 gives a body of 61458 bytes, just under the
// 65536 used as the limit below.
std::string BigDisplayName(size_t bytes) { return R"({"displayName":")" + std::string(bytes, 'x') + "\"}"; }

TEST_F(HttpEngineClientTest, AnAnswerOverTheLimitIsRefusedAsATransportError) {
  HttpEngineSettings settings;
  settings.maxAnswerBytes = 64 * 1024;
  HttpEngine_Client client(settings);
  // An announced length can be refused before the body is read. Without one, the limit can only be
  // noticed by counting what arrives, so both paths are run.
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "with its length announced" : "without a length");
    CannedHttpServer server(Answer(200, BigDisplayName(256 * 1024), announced));
    log::LogCapture capture;
    auto outcome = Run(client, HttpRequest(server.Url()));
    ASSERT_TRUE(outcome->rejected) << online_testing::DescribeOutcome(*outcome);
    // The server said 200, yet the result carries -1: a refused answer does not pass on its
    // status.
    EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Error, -1));
    EXPECT_TRUE(capture.Contains("the answer is longer than 65536 bytes and was refused"));
  }
  // Up to the limit, the answer is taken.
  CannedHttpServer fits(Answer(200, BigDisplayName(60 * 1024), false));
  auto outcome = Run(client, HttpRequest(fits.Url()));
  ASSERT_TRUE(outcome->resolved) << online_testing::DescribeOutcome(*outcome);
  EXPECT_EQ(outcome->value->Body->GetFieldAsString("displayName").size(), 60u * 1024);
}

TEST_F(HttpEngineClientTest, AnErrorAnswerIsQuotedOnlyInPartInItsLogLine) {
  HttpEngine_Client client;
  CannedHttpServer server(Answer(500, BigDisplayName(512 * 1024), true));
  log::LogCapture capture;
  auto outcome = Run(client, HttpRequest(server.Url()));
  ASSERT_TRUE(outcome->rejected);
  // Finished with 500 also shows that the default limit lets this half-megabyte answer through.
  // Had it been refused, the state would be Error.
  EXPECT_EQ(outcome->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 500));
  bool found = false;
  for (const auto& line : capture.Lines()) {
    if (line.text.find("[HTTP] GET " + server.Url() + " (500): ") != 0) continue;
    found = true;
    // Leaves room for the prefix, a short piece of the body and the closing size note, which must
    // give the full 524306 bytes and not the length quoted.
    EXPECT_LT(line.text.size(), 1300u);
    EXPECT_NE(line.text.find("... (" + std::to_string(BigDisplayName(512 * 1024).size()) + " bytes)"),
              std::string::npos);
  }
  // The loop skips lines that do not match, so without this check a missing log line would pass
  // unnoticed.
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kx
