// The phone's one session with one console: it opens the message connection,
// runs the handshake, keeps the connection state, moves every transport
// event onto the frame thread, turns the game's messages into the events
// below, sends the phone's commands and reports the end of each connection
// exactly once, with a text for the player.
//
// Threading: the connection's threads only queue into `_wsEvents` (under its
// lock) and wake the frame loop; Update drains the queue on the frame thread
// one event at a time and every event below is raised there. Subscribing is
// safe from any thread. Between events the session needs a frame only at its
// own deadlines: the connect limit, the link's next verdict, the next report.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "network/console/console_server.h"
#include "network/message_connection/msg_connection.h"
#include "network/session/connection_state.h"
#include "network/session/console_network_manager_settings.h"
#include "network/session/link_quality.h"
#include "network/session/ws_event.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace kx {

namespace detail {
template <class Handler>
struct EventOfHandler;
template <class... Args>
struct EventOfHandler<std::function<void(Args...)>> {
  using type = Event<Args...>;
};
}  // namespace detail

// The multicast event whose handlers are of type `Handler`.
template <class Handler>
using EventFor = typename detail::EventOfHandler<Handler>::type;

class ConsoleNetworkManager : public Component {
 public:
  using Settings = ConsoleNetworkManagerSettings;
  using JSONPtr = LightJSON::JSONPtr;

  // Handler types of the events.
  using ConnectionEventHandler = std::function<void(ConsoleNetworkManager& manager)>;
  using ConsoleConnectionEventHandler =
      std::function<void(int32_t gameVersion, const std::string& titleID, int32_t protocolVersion,
                         const std::string& platformName, const std::string& consoleName)>;
  using ConsoleDisconnectionEventHandler = std::function<void(const std::string& errorMessage, bool hadConnection)>;
  using ConsoleConnectionErrorEventHandler = std::function<void(const std::string& errorMessage)>;
  using PunchPairingHandler = std::function<void(int32_t localPort, const std::string& consoleIP)>;
  using PhoneSoundHandler = std::function<void(int32_t soundIndex)>;
  using TriggerTransitionHandler = std::function<void(const std::string& displayText)>;
  using EnableCarouselHandler = std::function<void(bool enabled, bool applyOnPopup)>;
  using EnableLobbyStartButtonHandler = std::function<void(bool enabled)>;
  using NewPhotoNotificationHandler =
      std::function<void(const std::pair<std::string, std::string>& photoLocation)>;
  using PopupEnventHandler = std::function<void()>;
  using ShortcutSetupHandler = std::function<void(bool isEnabled)>;
  using KeyboardOpeningHandler = std::function<void(bool isPassword)>;
  using PhotoToolbarHandler = std::function<void(bool isEnabled)>;
  using UIEventHandler = std::function<void(const JSONPtr& message)>;
  using ScoringEventHandler = std::function<void()>;
  using LongPress = std::function<void(bool isEnabled)>;
  using LinkQualityHandler =
      std::function<void(LinkQuality quality, std::optional<double> roundTripMs, double batchesPerSecond)>;

  // The session of this app: set when it is created, cleared when it goes.
  static inline ConsoleNetworkManager* Instance = nullptr;

  explicit ConsoleNetworkManager(Settings settings = {});
  ~ConsoleNetworkManager() override;

  // --- events, all raised on the frame thread ---
  // The transport opened (the hello has already been sent).
  EventFor<ConnectionEventHandler> OnConnectionOpened;
  // The handshake completed.
  EventFor<ConsoleConnectionEventHandler> OnConsoleConnected;
  // The connection ended; once per connection.
  EventFor<ConsoleDisconnectionEventHandler> OnConsoleDisconnected;
  // Only through ConsoleConnectionError.
  EventFor<ConsoleConnectionErrorEventHandler> OnConsoleConnectionError;
  // Punch mode: the phone listens on `localPort` for the console.
  EventFor<PunchPairingHandler> OnPunchPairing;
  EventFor<PhoneSoundHandler> OnPhoneShouldPlaySound;
  EventFor<TriggerTransitionHandler> OnTriggerTransition;
  EventFor<EnableCarouselHandler> OnEnableCarousel;
  EventFor<EnableLobbyStartButtonHandler> OnEnableLobbyStartButton;
  EventFor<NewPhotoNotificationHandler> OnNewPhotoNotification;
  EventFor<PopupEnventHandler> OnPopupShouldDisappear;
  EventFor<ShortcutSetupHandler> OnShortcutSetup;
  EventFor<KeyboardOpeningHandler> OnOpenPhoneKeyboard;
  EventFor<PhotoToolbarHandler> OnShowPhotoToolbar;
  EventFor<UIEventHandler> OnUIMessageReceived;
  EventFor<UIEventHandler> OnShorcutNavMessageReceived;
  EventFor<UIEventHandler> OnSetupMessageReceived;
  EventFor<UIEventHandler> OnProfileMessageReceived;
  EventFor<UIEventHandler> OnInputMessageReceived;
  EventFor<ScoringEventHandler> OnShouldStartAccelerometer;
  EventFor<ScoringEventHandler> OnShouldStopAccelerometer;
  // False after every close.
  EventFor<LongPress> OnLongPressEnabled;
  // Every document handed to a live connection by Send (motion batches
  // included), as it was sent: a watch on what the phone tells the console.
  Event<const JSONPtr&> OnCommandSent;
  // Every `settings().link.reportSeconds` while connected: the link as
  // judged now, the last heartbeat round trip (none before the first
  // answer) and the motion batches sent per second since the last report.
  EventFor<LinkQualityHandler> OnLinkQuality;

  // --- operations ---
  // Starts a session with `consoleServer`. A console whose address or
  // protocol cannot make a connection ends at once, through the close rule,
  // with one OnConsoleDisconnected.
  void Connect(const ConsoleServer& consoleServer);
  // Asks the connection to close with 1001 "CLOSE_GOING_AWAY"; the session
  // ends when the close comes back. Does nothing while disconnected.
  void Disconnect();
  // Ends the attempt or session now, without waiting for the console's
  // answer to a close: the connection is dropped and the close rule runs at
  // once with 1006 and `reason`. For the app's quit when the console ignores
  // the close. Does nothing while disconnected.
  void EndNow(const std::string& reason);
  // Hands the document to the connection unchanged, whatever the state;
  // without a connection it is dropped.
  void Send(const JSONPtr& jsonObject);
  // Send for a motion batch, counted for the link's batch rate when it
  // reaches a connection.
  void SendMotionBatch(const JSONPtr& batch);
  // The acquisition frequency announced by the next hello.
  void UpdateAccelerometerFrequency(float frequency);

  // Raise the matching event when it has subscribers.
  // ConsoleConnected first stores `gameVersion` as the console last
  // connected and saves the preferences.
  void ConsoleConnected(int32_t gameVersion, const std::string& titleID, int32_t protocolVersion,
                        const std::string& platformName, const std::string& consoleName);
  void ConsoleDisconnected(const std::string& errorMessage, bool hadConnection);
  void ConsoleConnectionError(const std::string& errorMessage);
  void UIMessageReceived(const JSONPtr& message);
  void UIShortMessageReceived(const JSONPtr& message);
  void InputParsing(const JSONPtr& message);
  void SetupMessageReceived(const JSONPtr& message);
  // A profile message is first copied into the preferences.
  void ProfileSetupMessageReceived(const JSONPtr& message);
  void ConnectionOpened();

  // --- state ---
  // The console of the last Connect (none before the first).
  const std::optional<ConsoleServer>& console() const { return _console; }
  ConnectionState connectionState() const { return _connectionState; }
  // The game version (a year, such as 2021) of the last handshake.
  int32_t GameVersion() const { return _gameVersion; }
  // What the console said about itself in the last handshake.
  int32_t protocolVersion() const { return _protocolVersion; }
  int32_t phoneID() const { return _phoneID; }
  const std::string& titleID() const { return _titleID; }
  const std::string& platformName() const { return _platformName; }
  const std::string& consoleName() const { return _consoleName; }
  const Settings& settings() const { return _settings; }
  // Why the last connection ended, as its transport told it: close status
  // and reason with their cause. Set before OnConsoleDisconnected is raised
  // and kept until the next Connect.
  const CloseEventArgs& disconnectDetail() const { return _disconnectDetail; }
  // The link as judged at this frame's session update (lost while there is
  // no connection), and the last heartbeat round trip of this connection.
  LinkQuality linkQuality() const { return _linkQuality; }
  std::optional<double> linkRoundTripMs() const { return _link.roundTripMs(); }
  // Bytes of received messages waiting for the frame thread.
  size_t queuedMessageBytes() const;

  double IdleSeconds() const override;

  // The newest protocol this phone speaks.
  static constexpr int32_t kMaxProtocolVersion = 5;
  static constexpr uint16_t kGoingAwayStatus = 1001;
  static constexpr uint16_t kNoFreeSlotStatus = 4004;
  static constexpr char kGoingAwayReason[] = "CLOSE_GOING_AWAY";

 protected:
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  friend struct ConsoleDispatchAccess;

  // Transport side (network threads).
  void Enqueue(WSEvent event);
  bool TryDequeue(WSEvent& event);
  // Drops whatever an earlier connection queued.
  void ClearQueue();
  void Subscribe(MsgConnection& connection);

  // Frame side.
  void Handle(const WSEvent& event);
  void HandleMessage(const JSONPtr& message, size_t bytes);
  void HandleClose(const JSONPtr& close, const CloseCause& cause);
  void LogMessage(const JSONPtr& message, size_t bytes) const;
  void HandlePunch(const JSONPtr& punch);
  void DropConnection();
  void UpdateLink();

  // Handshake steps, run by the dispatch.
  void SendHello();
  void HandshakeContinue(const JSONPtr& message);
  void HandshakeSyncEnd();
  void NotPhoneScoring();

  Settings _settings;
  std::optional<ConsoleServer> _console;
  std::unique_ptr<MsgConnection> _connection;
  std::vector<Subscription> _connectionSubscriptions;
  // Set when the current attempt has no connection to report its end, so
  // that the session reports it itself, once.
  bool _closeQueuedWithoutConnection = false;
  // Counts Connect calls, so that the end of one connection does not undo a
  // Connect made while reporting it.
  uint64_t _connectGeneration = 0;

  mutable std::mutex _wsEventsLock;
  std::deque<WSEvent> _wsEvents;
  // Whether `_wsEvents` holds anything, for IdleSeconds without the lock.
  std::atomic<bool> _wsEventsQueued{false};
  // The current connection's bound on queued messages.
  std::shared_ptr<ReceiveWindow> _receiveWindow;
  CloseEventArgs _disconnectDetail;

  ConnectionState _connectionState = ConnectionState::Disconnected;
  // Frame time (Time::time) of the Connect, for the connect limit.
  double _connectionStartedAt = 0;
  std::optional<std::string> _disconnectionMessage;
  int32_t _phoneID = 0;
  int32_t _gameVersion = 0;
  int32_t _protocolVersion = 0;
  std::string _platformName;
  std::string _consoleName;
  std::string _titleID;
  float _avgAccelerometerFrequency = 0;
  // Announced in the hello, in milliseconds.
  static constexpr int32_t _sendingLatency = 40;
  bool _hadConnection = false;
  LinkMonitor _link;
  LinkQuality _linkQuality = LinkQuality::Lost;
};

}  // namespace kx
