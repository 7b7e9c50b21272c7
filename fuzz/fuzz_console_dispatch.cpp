// links: kx_network
// Arbitrary bytes as what the console sends: each line of the input is one
// received text, queued the way the transport queues it and dispatched by
// the console session on the frame thread. The connection only keeps what
// the session sends; a close it is asked for comes back at once, and a new
// attempt starts whenever the session has ended.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "json/json.h"
#include "network/message_connection/msg_connection.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"

namespace {

class LoopbackConnection;
LoopbackConnection* gLive = nullptr;

class LoopbackConnection final : public kx::MsgConnection {
 public:
  LoopbackConnection() { gLive = this; }
  ~LoopbackConnection() override {
    if (gLive == this) gLive = nullptr;
  }
  void ConnectAsync() override { onOpen(); }
  void CloseAsync(uint16_t code, std::string reason) override { onClose(kx::CloseEventArgs{code, std::move(reason)}); }
  void SendAsync(LightJSON::JSONPtr message) override { (void)LightJSON::JSON::Stringify(message); }
  void Update() override {}
  void Receive(std::string_view text) { onMessage(kx::JSONMessageEventArgs{LightJSON::JSON::TryParse(text)}); }
};

struct Harness {
  Harness() {
    kx::log::SetStderrEnabled(false);
    auto folder = std::filesystem::temp_directory_path() / "kx-fuzz-console-dispatch";
    std::filesystem::create_directories(folder);
    kx::platform::AppFolders::SetPersistentDataPath(folder);
    kx::ConsoleNetworkManager::Settings settings;
    settings.connectionFactory = [](const kx::ConsoleConnectionRequest&) -> std::unique_ptr<kx::MsgConnection> {
      return std::make_unique<LoopbackConnection>();
    };
    session = engine.CreateElement("Session")->AddComponent<kx::ConsoleNetworkManager>(std::move(settings));
    // Listeners on every event that takes arguments, so that each raise runs.
    session->OnNewPhotoNotification.Subscribe(&bag, [](const std::pair<std::string, std::string>&) {});
    session->OnShouldStartAccelerometer.Subscribe(&bag, [] {});
    session->OnShouldStopAccelerometer.Subscribe(&bag, [] {});
    session->OnUIMessageReceived.Subscribe(&bag, [](const LightJSON::JSONPtr&) {});
    session->OnProfileMessageReceived.Subscribe(&bag, [](const LightJSON::JSONPtr&) {});
    session->OnConsoleDisconnected.Subscribe(&bag, [](const std::string&, bool) {});
    driver.Step();
  }

  void EnsureConnection() {
    if (session->connectionState() != kx::ConnectionState::Disconnected && gLive) return;
    kx::ConsoleServer console;
    console.Protocol = "v1.kx.controller.discovery";
    console.PairingUrl = "http://127.0.0.1:8080";
    session->Connect(console);
    driver.Step();
  }

  kx::Engine engine;
  kx::HeadlessDriver driver{engine};
  kx::SubscriptionBag bag;
  kx::ConsoleNetworkManager* session = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  harness->EnsureConnection();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    if (!gLive) harness->EnsureConnection();
    if (gLive) gLive->Receive(input.substr(start, end - start));
    start = end + 1;
  }
  harness->driver.Step();
  return 0;
}
