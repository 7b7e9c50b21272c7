// A console session on a fresh engine with a connection the test drives by
// hand (FakeConnection), a record of every event the session raises, and
// stored preferences in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "json/json.h"
#include "network/console/console_server.h"
#include "network/message_connection/msg_connection.h"
#include "network/session/console_network_manager.h"
#include "network/session/statistics_hook.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx::testing {

// What the test sees of one connection the session built. It outlives the
// connection, which the session owns and destroys.
struct FakeLink {
  ConsoleConnectionRequest request;
  // Set by the FakeConnection constructor and cleared by its destructor, so it tells whether the
  // session still holds the connection. The raising functions below check it first.
  class FakeConnection* connection = nullptr;  // null once destroyed
  int connects = 0;
  bool disposed = false;
  std::vector<LightJSON::JSONPtr> sent;
  std::vector<std::pair<uint16_t, std::string>> closeRequests;
  // CloseAsync answers at once with a close of that status, as a transport
  // whose peer completes the close handshake.
  bool closeOnRequest = true;

  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : sent) texts.push_back(LightJSON::JSON::Stringify(m));
    return texts;
  }
  // One entry per sent message: a null message, a non-object or one without a "root" object gives
  // "?", so an index into this list is also an index into `sent`.
  std::vector<std::string> SentClasses() const {
    std::vector<std::string> classes;
    for (const auto& m : sent) {
      auto root = m && m->IsObject() ? m->GetField("root") : nullptr;
      classes.push_back(root && root->IsObject() ? root->GetFieldAsString("__class") : "?");
    }
    return classes;
  }

  // Raise what a transport raises; the session only queues them.
  void Open();
  void Receive(const LightJSON::JSONPtr& message);
  void ReceiveText(const std::string& text);
  void Close(uint16_t code, const std::string& reason = "");
  void Punch(uint16_t port, const std::string& consoleIP);
};

class FakeConnection final : public MsgConnection {
 public:
  explicit FakeConnection(std::shared_ptr<FakeLink> link) : link_(std::move(link)) { link_->connection = this; }
  // Clears the back pointer, so a test that raises an event too late gets a failed assertion and
  // not a dangling pointer.
  ~FakeConnection() override { link_->connection = nullptr; }

  void ConnectAsync() override { ++link_->connects; }
  // The request is recorded before the close is raised, so a handler that runs during the raise
  // already finds it in closeRequests. With closeOnRequest false no close comes until the test
  // calls Close().
  void CloseAsync(uint16_t code, std::string reason) override {
    link_->closeRequests.emplace_back(code, reason);
    if (link_->closeOnRequest) RaiseClose(code, reason);
  }
  void SendAsync(LightJSON::JSONPtr message) override { link_->sent.push_back(std::move(message)); }
  void Update() override {}
  // Infinity asks for no frame, so a finite idle time seen by a test does not come from this
  // connection.
  double IdleSeconds() const override { return std::numeric_limits<double>::infinity(); }
  void Dispose() override { link_->disposed = true; }

  void RaiseOpen() { onOpen(); }
  void RaiseMessage(LightJSON::JSONPtr data) { onMessage(JSONMessageEventArgs{std::move(data)}); }
  void RaiseClose(uint16_t code, std::string reason) { onClose(CloseEventArgs{code, std::move(reason)}); }
  void RaisePunch(uint16_t port, std::string ip) { onPunch(PunchEventArgs{port, std::move(ip)}); }

 private:
  std::shared_ptr<FakeLink> link_;
};

// ASSERT_NE returns from this helper alone: the test is marked failed, yet its body goes on after
// the call.
inline void FakeLink::Open() {
  ASSERT_NE(connection, nullptr);
  connection->RaiseOpen();
}
inline void FakeLink::Receive(const LightJSON::JSONPtr& message) {
  ASSERT_NE(connection, nullptr);
  connection->RaiseMessage(message);
}
// Raises whatever TryParse returns, without a check, so a test can feed in text that is not valid
// JSON. Json() below is the one that fails the test on a null result, though it still returns it.
inline void FakeLink::ReceiveText(const std::string& text) {
  ASSERT_NE(connection, nullptr);
  connection->RaiseMessage(LightJSON::JSON::TryParse(text));
}
inline void FakeLink::Close(uint16_t code, const std::string& reason) {
  ASSERT_NE(connection, nullptr);
  connection->RaiseClose(code, reason);
}
inline void FakeLink::Punch(uint16_t port, const std::string& consoleIP) {
  ASSERT_NE(connection, nullptr);
  connection->RaisePunch(port, consoleIP);
}

// Every event of a session, one line each, in the order raised.
class SessionEventLog {
 public:
  // The handlers capture `this`, so the log must stay at one address while they are subscribed.
  // The local helpers `text` and `b` are captured by value, since they end with this constructor.
  // A null message is written as "none".
  explicit SessionEventLog(ConsoleNetworkManager& s) {
    using LightJSON::JSON;
    auto text = [](const LightJSON::JSONPtr& m) { return m ? JSON::Stringify(m) : std::string("none"); };
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    Add(s.OnConnectionOpened.Subscribe([this](ConsoleNetworkManager&) { Push("OnConnectionOpened"); }));
    Add(s.OnConsoleConnected.Subscribe([this](int32_t v, const std::string& title, int32_t protocol,
                                              const std::string& platform, const std::string& console) {
      Push("OnConsoleConnected(" + std::to_string(v) + "," + title + "," + std::to_string(protocol) + "," + platform +
           "," + console + ")");
    }));
    Add(s.OnConsoleDisconnected.Subscribe([this, b](const std::string& message, bool had) {
      Push("OnConsoleDisconnected(" + message + "," + b(had) + ")");
    }));
    Add(s.OnConsoleConnectionError.Subscribe(
        [this](const std::string& message) { Push("OnConsoleConnectionError(" + message + ")"); }));
    Add(s.OnPunchPairing.Subscribe([this](int32_t port, const std::string& ip) {
      Push("OnPunchPairing(" + std::to_string(port) + "," + ip + ")");
    }));
    Add(s.OnPhoneShouldPlaySound.Subscribe(
        [this](int32_t i) { Push("OnPhoneShouldPlaySound(" + std::to_string(i) + ")"); }));
    Add(s.OnTriggerTransition.Subscribe(
        [this](const std::string& t) { Push("OnTriggerTransition(" + t + ")"); }));
    Add(s.OnEnableCarousel.Subscribe(
        [this, b](bool e, bool p) { Push("OnEnableCarousel(" + b(e) + "," + b(p) + ")"); }));
    Add(s.OnEnableLobbyStartButton.Subscribe([this, b](bool e) { Push("OnEnableLobbyStartButton(" + b(e) + ")"); }));
    Add(s.OnNewPhotoNotification.Subscribe([this](const std::pair<std::string, std::string>& p) {
      Push("OnNewPhotoNotification(" + p.first + "," + p.second + ")");
    }));
    Add(s.OnPopupShouldDisappear.Subscribe([this] { Push("OnPopupShouldDisappear"); }));
    Add(s.OnShortcutSetup.Subscribe([this, b](bool e) { Push("OnShortcutSetup(" + b(e) + ")"); }));
    Add(s.OnOpenPhoneKeyboard.Subscribe([this, b](bool e) { Push("OnOpenPhoneKeyboard(" + b(e) + ")"); }));
    Add(s.OnShowPhotoToolbar.Subscribe([this, b](bool e) { Push("OnShowPhotoToolbar(" + b(e) + ")"); }));
    Add(s.OnUIMessageReceived.Subscribe(
        [this, text](const LightJSON::JSONPtr& m) { Push("OnUIMessageReceived(" + text(m) + ")"); }));
    Add(s.OnShorcutNavMessageReceived.Subscribe(
        [this, text](const LightJSON::JSONPtr& m) { Push("OnShorcutNavMessageReceived(" + text(m) + ")"); }));
    Add(s.OnSetupMessageReceived.Subscribe(
        [this, text](const LightJSON::JSONPtr& m) { Push("OnSetupMessageReceived(" + text(m) + ")"); }));
    Add(s.OnProfileMessageReceived.Subscribe(
        [this, text](const LightJSON::JSONPtr& m) { Push("OnProfileMessageReceived(" + text(m) + ")"); }));
    Add(s.OnInputMessageReceived.Subscribe(
        [this, text](const LightJSON::JSONPtr& m) { Push("OnInputMessageReceived(" + text(m) + ")"); }));
    Add(s.OnShouldStartAccelerometer.Subscribe([this] { Push("OnShouldStartAccelerometer"); }));
    Add(s.OnShouldStopAccelerometer.Subscribe([this] { Push("OnShouldStopAccelerometer"); }));
    Add(s.OnLongPressEnabled.Subscribe([this, b](bool e) { Push("OnLongPressEnabled(" + b(e) + ")"); }));
  }

  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // rfind from position 0 matches at the start of the line or not at all. Names that share a start
  // are counted together: "OnConsoleConnect" takes in both OnConsoleConnected and
  // OnConsoleConnectionError, so pass enough of the name.
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& l : lines_) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // Called at each raise (after the line is recorded).
  std::function<void(const std::string&)> onLine;

 private:
  void Add(Subscription s) { subscriptions_.push_back(std::move(s)); }
  // The list gets a copy and `line` stays here, because onLine runs inside the raise and may call
  // Clear(), which would end a reference into lines_.
  void Push(std::string line) {
    lines_.push_back(line);
    if (onLine) onLine(line);
  }

  std::vector<Subscription> subscriptions_;
  std::vector<std::string> lines_;
};

// Uses the title id and platform that HandshakeContinueText() sends, so the two describe one
// console; change them together.
inline ConsoleServer TestConsole(std::string pairingUrl = "http://127.0.0.1:8080") {
  ConsoleServer console;
  console.Protocol = "v1.kx.controller.discovery";
  console.PairingUrl = std::move(pairingUrl);
  console.Platform = ConsoleType::PS4;
  console.TitleId = "kxemu-ps4-2022";
  console.DisplayName = "Test console";
  return console;
}

inline LightJSON::JSONPtr Json(const std::string& text) {
  auto json = LightJSON::JSON::Parse(text);
  EXPECT_TRUE(json) << text;
  return json;
}

// kxVersion is pasted in as raw JSON, so a string needs its own quotes: the default gives
// "kxVersion":"kx2022", while the text null or 7 gives a value of another type.
inline std::string HandshakeContinueText(int protocolVersion = 5, const std::string& kxVersion = "\"kx2022\"",
                                         int phoneID = 2) {
  return R"({"__class":"KX_PhoneDataCmdHandshakeContinue","protocolVersion":)" + std::to_string(protocolVersion) +
         R"(,"kxVersion":)" + kxVersion + R"(,"titleID":"kxemu-ps4-2022","phoneID":)" + std::to_string(phoneID) +
         R"(,"platformName":"PS4","consoleName":"Living room"})";
}
inline constexpr char kSyncEndText[] = R"({"__class":"KX_PhoneDataCmdSyncEnd"})";

// Prefs in a temporary folder, no statistics handler, quiet stderr.
class SessionEnvironment {
 public:
  // The data path is set before the preferences are reset, so that the next instance is made under
  // the temporary folder. dir_ already exists when this body runs.
  SessionEnvironment() {
    platform::AppFolders::SetPersistentDataPath(dir_.path());
    platform::PlayerPrefs::ResetInstance();
    StatisticsHooks::ErrorEvent = nullptr;
    log::SetStderrLevel(log::Level::Warning);
  }
  // Runs before dir_ is destroyed, so the preferences are dropped while their folder and path
  // still stand. The log level goes to Info, whatever it was before.
  ~SessionEnvironment() {
    StatisticsHooks::ErrorEvent = nullptr;
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
    log::SetStderrLevel(log::Level::Info);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// A session whose connections are FakeConnections.
class SessionTest : public ::testing::Test {
 protected:
  // A test that needs other settings calls Build() again, which replaces engine and session but
  // keeps the links recorded so far in links_.
  SessionTest() { Build({}); }

  void Build(ConsoleNetworkManager::Settings settings) {
    // The log's subscriptions are on a session the old engine owns, so the log goes first.
    // Resetting the engine before make_unique ends the old one before the new one is constructed;
    // plain assignment would have both alive for a moment.
    events_.reset();
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    driver_ = std::make_unique<HeadlessDriver>(*engine_);
    // Replaces a factory the caller may have put in the settings. It reads refuseToBuild_ at each
    // call, so a test can switch it between two connects; a refused call records no link. Test and
    // connection share the link, which keeps it readable after the session destroys the
    // connection.
    settings.connectionFactory = [this](const ConsoleConnectionRequest& request) -> std::unique_ptr<MsgConnection> {
      if (refuseToBuild_) return nullptr;
      auto link = std::make_shared<FakeLink>();
      link->request = request;
      links_.push_back(link);
      return std::make_unique<FakeConnection>(link);
    };
    session_ = engine_->CreateElement("Session")->AddComponent<ConsoleNetworkManager>(std::move(settings));
    // Subscribed before the first frame, so what the session raises in that frame is recorded.
    events_ = std::make_unique<SessionEventLog>(*session_);
    driver_->Step();
  }

  ConsoleNetworkManager& session() { return *session_; }
  SessionEventLog& events() { return *events_; }
  // The newest link. It needs a connection already built, since back() on an empty vector is
  // undefined.
  FakeLink& link() { return *links_.back(); }
  const std::vector<std::shared_ptr<FakeLink>>& links() const { return links_; }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) driver_->Step();
  }

  // The frame run here counts against the connect limit: SessionIdleTest expects 15 - 1/60 seconds
  // to be left after it.
  void Connect(const ConsoleServer& console = TestConsole()) {
    session_->Connect(console);
    Step();
  }
  // Connect, open, and the console's two handshake messages.
  void Handshake(const std::string& continueText = HandshakeContinueText()) {
    // The session queues what the link raises, so a frame follows each event; four frames pass in
    // all. The sync end is sent whatever came of continueText, and fails the test if the
    // connection is destroyed by then.
    Connect();
    link().Open();
    Step();
    link().ReceiveText(continueText);
    Step();
    link().ReceiveText(kSyncEndText);
    Step();
  }

  // Declared first, so the temporary folder is in place before the engine exists and stays until
  // engine and session are gone.
  SessionEnvironment environment_;
  log::LogCapture log_;
  std::vector<std::shared_ptr<FakeLink>> links_;
  bool refuseToBuild_ = false;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HeadlessDriver> driver_;
  ConsoleNetworkManager* session_ = nullptr;
  // Declared last, so destroyed first: the log goes before engine_ destroys the session it listens
  // to.
  std::unique_ptr<SessionEventLog> events_;
};

}  // namespace kx::testing
