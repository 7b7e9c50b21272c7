/*
 * Runs the phone's session with one console, from opening the connection through the handshake to
 * the close. Connection callbacks only queue events; Update takes them off in order and handles
 * them on the frame side, where the session's state changes and subscribers are called. The
 * handshake runs hello, continue, sync, sync end, and only its last step makes the session
 * Connected. Disconnect merely requests an end: the state becomes Disconnected when HandleClose
 * processes the resulting close event. The queue and its flag are shared between threads under
 * _wsEventsLock.
 */
#include "network/session/console_network_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

#include "app/core/pref_keys.h"
#include "localization/localization_manager.h"
#include "localization/string_ids.h"
#include "network/message_connection/ws_msg_connection.h"
#include "network/message_connection/ws_url.h"
#include "network/motion/accelerometer_handler.h"
#include "network/protocol/console_dispatch.h"
#include "network/protocol/json_read.h"
#include "network/protocol/message_classes.h"
#include "network/protocol/phone_messages.h"
#include "network/protocol/profile_prefs.h"
#include "network/session/statistics_hook.h"
#include "platform/engine/frame_wake.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"

namespace kx {

using LightJSON::JSON;
using protocol::ReadInt;
using protocol::ReadText;

namespace {

constexpr char kTag[] = "[ConsoleNetworkManager] ";
// The frame durations of a whole number of frames rarely add up to the limit
// exactly in binary; this keeps "15 s of frames" from needing one more.
constexpr double kTimerSlack = 1e-9;

std::string Text(int32_t id, std::string_view english) {
  return LocalizationManager::TryGetLocalizedString(id, english);
}

std::string TooManyPlayersText() { return Text(StringId::TooManyPlayers, "You cannot connect more than 6 players."); }
std::string AppUpdateRequiredText() {
  return Text(StringId::AppUpdateRequired,
              "A new version of Kinexa Controller is available. Please update the app before connecting.");
}
std::string NotPhoneScoringText() {
  return Text(StringId::ConsoleNotSetForPhoneScoring,
              "The console is not set to use mobile scoring, please change this in the Extras menu onscreen and try "
              "again.");
}
std::string DisconnectedText() { return Text(StringId::Disconnected, "You are disconnected"); }

// `from` must not be empty, as an empty pattern matches at every position and the loop would not
// end. The search resumes after the inserted text, so a replacement is never replaced again.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// A decimal integer with optional surrounding blanks and sign, as the game
// writes its version after "kx"; no value for anything else.
std::optional<int32_t> ParseDecimal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // from_chars accepts a minus sign but not a plus, so the plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // The end check rejects trailing characters: "2021" is read, "2021a" is not. A number too large
  // for 32 bits is reported through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "kx2021" gives 2021; a number is taken as it is.
std::optional<int32_t> ReadGameVersion(const LightJSON::JSONPtr& kxVersion) {
  if (kxVersion && kxVersion->IsNumber()) {
    double value = kxVersion->NumberValue();
    // The bounds lie one past the 32-bit range because the fraction is cut off afterwards:
    // 2147483647.5 still gives 2147483647, while 2147483648 is refused. Written as a negated test
    // so that NaN, which fails both comparisons, is refused too.
    if (!(value > std::numeric_limits<int32_t>::min() - 1.0 && value < std::numeric_limits<int32_t>::max() + 1.0)) {
      return std::nullopt;
    }
    return protocol::ToInt32(value);
  }
  // A missing version becomes empty text, which ParseDecimal turns down.
  std::string text = kxVersion ? kxVersion->AsString() : std::string();
  return ParseDecimal(ReplaceAll(std::move(text), "kx", ""));
}

// Keeps a throwing subscriber from cutting short the steps that follow it, which matters in
// HandleClose, where the state is reset after subscribers have run.
template <class Fn>
void Guarded(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    log::Error(std::string(kTag) + what + " - A subscriber failed: " + e.what());
  } catch (...) {
    log::Error(std::string(kTag) + what + " - A subscriber failed");
  }
}

// The shape HandleClose reads back; closes from the connection and closes made up locally both use
// it.
LightJSON::JSONPtr CloseObject(uint16_t code, const std::string& reason) {
  LightJSON::JSONPtr close = JSON::Object();
  close->SetField("code", static_cast<int>(code));
  close->SetField("reason", reason);
  return close;
}

}  // namespace

// _link is built from _settings, not from the moved-from parameter, so _settings must be declared
// before _link in the class.
ConsoleNetworkManager::ConsoleNetworkManager(Settings settings)
    : _settings(std::move(settings)), _link(_settings.link, _settings.connection.heartbeatPeriod) {
  log::Info(std::string(kTag) + "Constructor - Start disconnected.");
  Instance = this;
}

ConsoleNetworkManager::~ConsoleNetworkManager() {
  DropConnection();
  // Cleared only if it still points here, since a manager constructed later has put itself in
  // Instance.
  if (Instance == this) Instance = nullptr;
}

// Does the same as the destructor, which runs it again without effect, because a dropped
// connection is not dropped twice.
void ConsoleNetworkManager::OnDestroy() {
  DropConnection();
  if (Instance == this) Instance = nullptr;
}

void ConsoleNetworkManager::OnApplicationQuit() {
  if (_connectionState != ConnectionState::Disconnected) Disconnect();
}

// --- operations ---

void ConsoleNetworkManager::Connect(const ConsoleServer& consoleServer) {
  // A new attempt over a live one: the old connection goes silently, and
  // whatever it had queued must not act on the new one.
  if (_connection) {
    log::Warning(std::string(kTag) + "Connect - A connection was still open; it is replaced");
    // Dropped before the queue is cleared; the other way round, the old connection could still add
    // an event in between.
    DropConnection();
  }
  ClearQueue();
  // Lets HandleClose notice that a subscriber started a new attempt while the old one's close was
  // being reported.
  ++_connectGeneration;
  _closeQueuedWithoutConnection = false;
  _disconnectDetail = {};
  // Each attempt gets its own window, so messages discarded with the old queue do not use up the
  // new connection's allowance.
  _receiveWindow = std::make_shared<ReceiveWindow>(_settings.maxQueuedMessageBytes);
  _console = consoleServer;
  _connectionState = ConnectionState::Connecting;
  _connectionStartedAt = Time::time();
  _link.Closed();
  _linkQuality = LinkQuality::Lost;

  std::string url = consoleServer.PairingUrl.value_or("");
  url = ReplaceAll(std::move(url), "http://", "ws://");
  url = ReplaceAll(std::move(url), "https://", "wss://");
  url += "/smartphone";
  log::Info(std::string(kTag) + "Connect - Connect to " + consoleServer.DisplayName.value_or("") +
            "WebSocket connection to : " + url);

  std::string failure;
  // Tested on the pairing address itself, because `url` already ends in the appended path and is
  // never empty.
  if (!consoleServer.PairingUrl || consoleServer.PairingUrl->empty()) {
    failure = "The console has no pairing address";
  } else if (!WsUrl::Parse(url)) {
    failure = "Not a usable console address: " + url;
  } else if (consoleServer.Protocol.empty()) {
    failure = "The console announced no protocol";
  } else {
    ConsoleConnectionRequest request{url, consoleServer.RequiresPunchPairing,
                                     consoleServer.TlsCertificate.value_or(""), {consoleServer.Protocol},
                                     _settings.connection};
    // The connection and its message events share this window: the connection fills it and Update
    // gives the room back.
    request.settings.receiveWindow = _receiveWindow;
    try {
      if (_settings.connectionFactory) {
        _connection = _settings.connectionFactory(request);
      } else {
        _connection = std::make_unique<WSMsgConnection>(request.url, request.requiresPunchPairing,
                                                        request.pinnedCertificate, request.protocols,
                                                        request.settings);
      }
    } catch (const std::exception& e) {
      _connection.reset();
      failure = std::string("The connection could not be built: ") + e.what();
    }
    // A factory may also return null without throwing; that needs a reason of its own for the
    // close.
    if (!_connection && failure.empty()) failure = "The connection could not be built";
  }

  if (!_connection) {
    // Reported like any other failed attempt: one close, through the queue.
    log::Error(std::string(kTag) + "Connect - " + failure);
    // Tells Disconnect that a close is already waiting, so the failed attempt is reported only
    // once.
    _closeQueuedWithoutConnection = true;
    WSEvent close{WSEventType::Close, CloseObject(close_status::kAbnormal, failure)};
    close.cause.stage = "address";
    Enqueue(std::move(close));
    return;
  }
  // Subscribed before connecting starts, so that not even the earliest event is missed.
  Subscribe(*_connection);
  _connection->ConnectAsync();
}

// Only starts the end. Subscribers hear of it when Update handles the close event, and until then
// the state is Disconnecting.
void ConsoleNetworkManager::Disconnect() {
  if (_connectionState == ConnectionState::Disconnected) {
    log::Info(std::string(kTag) + "Disconnect - Not connected, nothing to close");
    return;
  }
  // Leaving Connecting also stops the time limit in Update from firing again on the next frame.
  _connectionState = ConnectionState::Disconnecting;
  if (_connection) {
    _connection->CloseAsync(kGoingAwayStatus, kGoingAwayReason);
  } else if (!_closeQueuedWithoutConnection) {
    // Without a connection nobody else would deliver a close, so one is queued here, at most once
    // per attempt.
    _closeQueuedWithoutConnection = true;
    Enqueue({WSEventType::Close, CloseObject(kGoingAwayStatus, kGoingAwayReason)});
  }
}

// Ends the session within this call, without waiting for the connection to report a close:
// subscribers are told before it returns. Does nothing when already disconnected.
void ConsoleNetworkManager::EndNow(const std::string& reason) {
  if (_connectionState == ConnectionState::Disconnected) return;
  log::Warning(std::string(kTag) + "EndNow - " + reason);
  // Nothing the old connection queued may follow its end.
  DropConnection();
  ClearQueue();
  CloseCause cause;
  cause.stage = "local";
  cause.timeout = "close";
  HandleClose(CloseObject(close_status::kAbnormal, reason), cause);
}

// Counts messages still waiting; the one Update is handling has left the queue and is not
// included, although its window room is still taken.
size_t ConsoleNetworkManager::queuedMessageBytes() const {
  std::lock_guard<std::mutex> lock(_wsEventsLock);
  size_t bytes = 0;
  for (const WSEvent& event : _wsEvents) bytes += event.bytes;
  return bytes;
}

// Without a connection the message is dropped silently. OnCommandSent says the message was handed
// to the connection, not that the console received it.
void ConsoleNetworkManager::Send(const JSONPtr& jsonObject) {
  if (!_connection) return;
  _connection->SendAsync(jsonObject);
  if (OnCommandSent.handlerCount() != 0) OnCommandSent.Raise(jsonObject);
}

void ConsoleNetworkManager::SendMotionBatch(const JSONPtr& batch) {
  // Counted only while a connection exists, so batches that Send drops do not raise the measured
  // rate.
  if (_connection) _link.BatchSent(Time::time());
  Send(batch);
}

// The console learns the new value only from the next hello.
void ConsoleNetworkManager::UpdateAccelerometerFrequency(float frequency) { _avgAccelerometerFrequency = frequency; }

// --- raising operations ---

void ConsoleNetworkManager::ConsoleConnected(int32_t gameVersion, const std::string& titleID,
                                             int32_t protocolVersion, const std::string& platformName,
                                             const std::string& consoleName) {
  // With no subscriber the game version is not stored either.
  if (OnConsoleConnected.handlerCount() == 0) return;
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  prefs.SetInt(PrefKeys::ChooseYourConsole, gameVersion);
  // Stored before the event, so a subscriber reading the preferences finds the console it has just
  // been told about.
  prefs.Save();
  OnConsoleConnected.Raise(gameVersion, titleID, protocolVersion, platformName, consoleName);
}

void ConsoleNetworkManager::ConsoleDisconnected(const std::string& errorMessage, bool hadConnection) {
  if (OnConsoleDisconnected.handlerCount() > 0) OnConsoleDisconnected.Raise(errorMessage, hadConnection);
}

void ConsoleNetworkManager::ConsoleConnectionError(const std::string& errorMessage) {
  if (OnConsoleConnectionError.handlerCount() > 0) OnConsoleConnectionError.Raise(errorMessage);
}

void ConsoleNetworkManager::UIMessageReceived(const JSONPtr& message) {
  if (OnUIMessageReceived.handlerCount() > 0) OnUIMessageReceived.Raise(message);
}

void ConsoleNetworkManager::UIShortMessageReceived(const JSONPtr& message) {
  if (OnShorcutNavMessageReceived.handlerCount() > 0) OnShorcutNavMessageReceived.Raise(message);
}

void ConsoleNetworkManager::InputParsing(const JSONPtr& message) {
  if (OnInputMessageReceived.handlerCount() > 0) OnInputMessageReceived.Raise(message);
}

void ConsoleNetworkManager::SetupMessageReceived(const JSONPtr& message) {
  if (OnSetupMessageReceived.handlerCount() > 0) OnSetupMessageReceived.Raise(message);
}

void ConsoleNetworkManager::ProfileSetupMessageReceived(const JSONPtr& message) {
  // Only the profile class touches the preferences, while the event is raised for whatever message
  // is passed in. The copy comes first so that subscribers can read the new values.
  if (protocol::ClassOf(message) == MessageClass::ProfileUiData) {
    protocol::CopyProfileIntoPrefs(message, platform::PlayerPrefs::Instance());
  }
  if (OnProfileMessageReceived.handlerCount() > 0) OnProfileMessageReceived.Raise(message);
}

void ConsoleNetworkManager::ConnectionOpened() {
  log::Info(std::string(kTag) + "ConnectionOpened - Open connexion");
  if (OnConnectionOpened.handlerCount() > 0) OnConnectionOpened.Raise(*this);
}

// --- transport side ---

void ConsoleNetworkManager::Enqueue(WSEvent event) {
  {
    // The inner scope releases the lock before the frame thread is woken, so that thread does not
    // wake only to wait for it.
    std::lock_guard<std::mutex> lock(_wsEventsLock);
    _wsEvents.push_back(std::move(event));
    // Changed only under the lock, together with the queue, so the flag agrees with it;
    // IdleSeconds can then read the flag without locking.
    _wsEventsQueued.store(true, std::memory_order_release);
  }
  // A message from the console is handled at once, not at the next timer.
  WakeFrameThread();
}

bool ConsoleNetworkManager::TryDequeue(WSEvent& event) {
  std::lock_guard<std::mutex> lock(_wsEventsLock);
  if (_wsEvents.empty()) return false;
  // Only the removal is locked. The event is handled after the lock is released, so a handler may
  // queue further events without blocking itself.
  event = std::move(_wsEvents.front());
  _wsEvents.pop_front();
  _wsEventsQueued.store(!_wsEvents.empty(), std::memory_order_release);
  return true;
}

void ConsoleNetworkManager::ClearQueue() {
  std::lock_guard<std::mutex> lock(_wsEventsLock);
  _wsEvents.clear();
  _wsEventsQueued.store(false, std::memory_order_release);
}

// The handlers capture this manager, so their subscriptions must end before it does;
// DropConnection sees to that.
void ConsoleNetworkManager::Subscribe(MsgConnection& connection) {
  _connectionSubscriptions.push_back(
      connection.OnOpen.Subscribe([this](MsgConnection&) { Enqueue({WSEventType::Open, nullptr}); }));
  // The window is captured by value: a message returns its bytes to the window of the attempt it
  // came from, even once Connect has put another in _receiveWindow.
  _connectionSubscriptions.push_back(connection.OnMessage.Subscribe(
      [this, window = _receiveWindow](MsgConnection&, const JSONMessageEventArgs& args) {
        Enqueue({WSEventType::Message, args.Data, args.Size, window});
      }));
  _connectionSubscriptions.push_back(
      connection.OnClose.Subscribe([this](MsgConnection&, const CloseEventArgs& args) {
        WSEvent close{WSEventType::Close, CloseObject(args.Code, args.Reason)};
        close.cause = args.Cause;
        Enqueue(std::move(close));
      }));
  _connectionSubscriptions.push_back(
      connection.OnPunch.Subscribe([this](MsgConnection&, const PunchEventArgs& args) {
        log::Info("NAT Punch - Accepting server connection on port " + std::to_string(args.Port));
        LightJSON::JSONPtr punch = JSON::Object();
        punch->SetField("port", static_cast<int>(args.Port));
        punch->SetField("consoleIP", args.consoleIP);
        Enqueue({WSEventType::Punch, punch});
      }));
  _connectionSubscriptions.push_back(
      connection.OnHeartbeat.Subscribe([this](MsgConnection&, const HeartbeatEventArgs& args) {
        WSEvent heartbeat{WSEventType::Heartbeat, nullptr};
        heartbeat.heartbeat = args;
        Enqueue(std::move(heartbeat));
      }));
}

void ConsoleNetworkManager::DropConnection() {
  // No new event is queued once the subscriptions end; destroying the
  // connection then waits for its thread.
  _connectionSubscriptions.clear();
  // Repeated calls are harmless, which the destructor, Connect and HandleClose rely on.
  if (!_connection) return;
  _connection->Dispose();
  _connection.reset();
}

// --- frame side ---

void ConsoleNetworkManager::Update() {
  // Updated before the queue is drained, so whatever it queues now is handled in the same frame.
  if (_connection) _connection->Update();
  WSEvent event;
  // Runs until the queue is empty, so events queued by the handlers themselves are also handled in
  // this frame.
  while (TryDequeue(event)) {
    // Guarded per event: a failing handler loses its own event but not those behind it.
    try {
      Handle(event);
    } catch (const std::exception& e) {
      log::Error(std::string(kTag) + "Update - Handling an event failed: " + e.what());
    }
    // Room again for the connection to read on.
    if (event.window) std::exchange(event.window, nullptr)->Release(event.bytes);
    // Lets go of the message before the next one is taken.
    event = {};
  }
  // Measured on the frame clock rather than summed from frame durations: the
  // clock also moves on while the loop sleeps.
  if (_connectionState == ConnectionState::Connecting) {
    // With a limit of 15 s and a start at 100, this fires at the first frame whose clock reads
    // 115, less the slack.
    if (Time::time() - _connectionStartedAt >= _settings.connectionTimeoutSeconds - kTimerSlack) {
      log::Info(std::string(kTag) + "Update - No connection after " +
                std::to_string(_settings.connectionTimeoutSeconds) + " s, giving up");
      Disconnect();
    }
  }
  UpdateLink();
}

// Tells the loop how long it may sleep: the nearest of all pending deadlines, or 0 when there is
// work now. A new timed step in Update needs its deadline here too, or it runs late.
double ConsoleNetworkManager::IdleSeconds() const {
  // Events are queued by the connection's threads, which wake the loop.
  if (_wsEventsQueued.load(std::memory_order_acquire)) return 0;
  const bool streaming = AccelerometerHandler::Instance && AccelerometerHandler::Instance->isStreaming();
  // Streaming has started or stopped since the last UpdateLink, so a frame is needed to pass the
  // change on.
  if (streaming != _link.streaming()) return 0;
  const double now = Time::time();
  const double scale = Time::timeScale();
  // Infinity stands for no deadline, so any real one wins the minimum.
  double idle = _connection ? _connection->IdleSeconds() : std::numeric_limits<double>::infinity();
  if (_connectionState == ConnectionState::Connecting) {
    // Uses the same slack as the check in Update, so the loop does not wake just short of the
    // limit and have to sleep again.
    idle = std::min(idle, RealSecondsUntil(_connectionStartedAt + _settings.connectionTimeoutSeconds - kTimerSlack,
                                           now, scale));
  }
  idle = std::min(idle, _link.SecondsToNextJudgement(std::chrono::steady_clock::now(), now, scale));
  // Reports are sent only while connected, so at other times their deadline must not keep the loop
  // awake.
  if (_connectionState == ConnectionState::Connected) idle = std::min(idle, _link.SecondsToReport(now, scale));
  return idle;
}

void ConsoleNetworkManager::UpdateLink() {
  const double now = Time::time();
  // The streaming state goes in first, so the judgement that follows already takes it into
  // account.
  _link.SetStreaming(AccelerometerHandler::Instance && AccelerometerHandler::Instance->isStreaming(), now);
  _linkQuality = _link.Judge(std::chrono::steady_clock::now(), now);
  if (_connectionState != ConnectionState::Connected || !_link.ReportDue(now)) return;
  // Taken whether or not anyone listens, so the rate is collected on schedule even without
  // subscribers.
  const double batchesPerSecond = _link.TakeBatchRate(now);
  if (OnLinkQuality.handlerCount() > 0) OnLinkQuality.Raise(_linkQuality, _link.roundTripMs(), batchesPerSecond);
}

void ConsoleNetworkManager::Handle(const WSEvent& event) {
  switch (event.type) {
    case WSEventType::Open:
      log::Info(std::string(kTag) + "Update - Type Open received");
      _link.Opened(std::chrono::steady_clock::now(), Time::time());
      // The hello goes out before subscribers hear of the opening, so anything they send comes
      // after it.
      SendHello();
      ConnectionOpened();
      break;
    case WSEventType::Message:
      HandleMessage(event.message, event.bytes);
      break;
    case WSEventType::Close:
      HandleClose(event.message, event.cause);
      break;
    case WSEventType::Punch:
      HandlePunch(event.message);
      break;
    case WSEventType::Heartbeat:
      // Only feeds the link measurement; subscribers learn the result through OnLinkQuality.
      _link.Answered(event.heartbeat);
      break;
    case WSEventType::Error:
      break;
  }
}

// `message` must not be null; HandleMessage checks that first. Only a prefix is written out, so a
// large message does not flood the log, and a shortened one is followed by its full size.
void ConsoleNetworkManager::LogMessage(const JSONPtr& message, size_t bytes) const {
  bool complete = false;
  std::string text = JSON::StringifyPrefix(*message, _settings.messageLogBytes, &complete);
  if (!complete) text += "... (" + std::to_string(bytes) + " bytes)";
  log::Info(std::string(kTag) + "Update - Type Message: " + text);
}

void ConsoleNetworkManager::HandleMessage(const JSONPtr& message, size_t bytes) {
  // Messages queued behind a close are ignored once that close has been handled.
  if (_connectionState == ConnectionState::Disconnected) return;
  if (!message) {
    log::Warning(std::string(kTag) + "Update - Type Message dropped: the text was not JSON");
    return;
  }
  LogMessage(message, bytes);
  if (!message->IsObject()) {
    log::Warning(std::string(kTag) + "Update - Type Message ignored: not an object");
    return;
  }
  std::string className = protocol::ClassOf(message);
  if (!DispatchConsoleMessage(*this, className, message)) {
    log::Info(std::string(kTag) + "Update - Message of unknown class ignored: \"" + className + "\"");
  }
}

// The one place where a session ends, whether the console, the phone or a failed attempt caused
// it. It settles the message, tells subscribers, and then resets the state unless a new attempt
// has begun.
void ConsoleNetworkManager::HandleClose(const JSONPtr& close, const CloseCause& cause) {
  log::Info(std::string(kTag) + "Update - Type Close");
  _link.Closed();
  _linkQuality = LinkQuality::Lost;
  const int32_t code = ReadInt(close, "code");
  _disconnectDetail = {static_cast<uint16_t>(code), ReadText(close, "reason"), cause};
  log::Info(std::string(kTag) + "Update - Close status " + std::to_string(code) + ", reason: " +
            ReadText(close, "reason"));
  // Overrides a message chosen earlier, because the status gives the actual reason for the close.
  if (code == kNoFreeSlotStatus) _disconnectionMessage = TooManyPlayersText();
  // Must run before the default text is filled in. Here a message means a specific reason is
  // known, such as a full game or an outdated app, and that counts as having had a connection;
  // after the next line every close would.
  _hadConnection = _hadConnection || _disconnectionMessage.has_value();
  if (!_disconnectionMessage) _disconnectionMessage = DisconnectedText();
  // Copied because the members are reset below and subscribers may change them by starting a new
  // attempt.
  const std::string message = *_disconnectionMessage;
  const bool hadConnection = _hadConnection;

  if (StatisticsHooks::ErrorEvent) {
    Guarded("Update", [&] { StatisticsHooks::ErrorEvent(message); });
  }
  // If the number is 4 here and a subscriber calls Connect, it becomes 5, and the reset below is
  // skipped so that the new connection survives.
  const uint64_t generation = _connectGeneration;
  Guarded("Update", [&] { ConsoleDisconnected(message, hadConnection); });
  // A subscriber may already have started the next attempt; it is not undone.
  if (generation == _connectGeneration) {
    _disconnectionMessage.reset();
    _hadConnection = false;
    // Set after the subscribers have run, so during OnConsoleDisconnected the state still shows
    // how the session stood before its end.
    _connectionState = ConnectionState::Disconnected;
    _closeQueuedWithoutConnection = false;
    DropConnection();
  }
  Guarded("Update", [&] {
    // Raised even when a new attempt has already begun.
    if (OnLongPressEnabled.handlerCount() > 0) OnLongPressEnabled.Raise(false);
  });
}

void ConsoleNetworkManager::HandlePunch(const JSONPtr& punch) {
  log::Info(std::string(kTag) + "Update - Type Punch");
  const int32_t port = ReadInt(punch, "port");
  const std::string consoleIP = ReadText(punch, "consoleIP");
  if (OnPunchPairing.handlerCount() > 0) OnPunchPairing.Raise(port, consoleIP);
}

// --- handshake ---

void ConsoleNetworkManager::SendHello() {
  log::Info(std::string(kTag) + "SendHello - Proceed to handshake");
  // The frequency and latency are the values held at this moment; later changes are not sent
  // again.
  Send(PhoneMessages::HandshakeHello(_avgAccelerometerFrequency, _sendingLatency,
                                     AccelerometerHandler::accelMaxRange()));
}

void ConsoleNetworkManager::HandshakeContinue(const JSONPtr& message) {
  _protocolVersion = ReadInt(message, "protocolVersion");
  // Checked before anything else is read, as the remaining members of a newer protocol may mean
  // something different.
  if (_protocolVersion > kMaxProtocolVersion) {
    log::Info(std::string(kTag) + "HandshakeContinue - The console speaks protocol " +
              std::to_string(_protocolVersion) + ", newer than this app");
    // Set before disconnecting, so HandleClose finds it and shows it in place of the general text.
    _disconnectionMessage = AppUpdateRequiredText();
    Disconnect();
    return;
  }
  LightJSON::JSONPtr kxVersion = protocol::Member(message, "kxVersion");
  std::optional<int32_t> gameVersion = ReadGameVersion(kxVersion);
  if (!gameVersion) {
    // The attempt then runs into the connect limit.
    log::Error(std::string(kTag) + "HandshakeContinue - Unreadable kxVersion: " +
               (kxVersion ? JSON::Stringify(kxVersion) : std::string("(missing)")));
    return;
  }
  // Kept until HandshakeSyncEnd, which passes these values to the subscribers once the console
  // confirms.
  _gameVersion = *gameVersion;
  _titleID = ReadText(message, "titleID");
  _phoneID = ReadInt(message, "phoneID");
  _platformName = ReadText(message, "platformName");
  _consoleName = ReadText(message, "consoleName");
  Send(PhoneMessages::Sync(_phoneID));
}

void ConsoleNetworkManager::HandshakeSyncEnd() {
  // The reply goes out before the state changes and the event is raised, so commands sent by
  // subscribers follow the finished handshake.
  Send(PhoneMessages::SyncEnd(_phoneID));
  _connectionState = ConnectionState::Connected;
  // Remembered until the close, so subscribers can tell a lost session from an attempt that never
  // succeeded.
  _hadConnection = true;
  ConsoleConnected(_gameVersion, _titleID, _protocolVersion, _platformName, _consoleName);
}

void ConsoleNetworkManager::NotPhoneScoring() {
  log::Info(std::string(kTag) + "NotPhoneScoring - The game does not accept phone scoring");
  _disconnectionMessage = NotPhoneScoringText();
  Disconnect();
}

}  // namespace kx
