// links: kx_network kx_console_emulator_lib
//
// The console link on loopback:
// - the floor: round trip of one 100-byte text message, a bare WebSocket
//   client against an echo server, then the same through the message
//   connection (SendAsync, echo, OnMessage on the network thread); each
//   iteration is one round trip, median and p99 are counters;
// - motion: the time from a reading entering AccelerometerHandler to the
//   console emulator receiving the batch that carries it, with the session
//   run by the real-time driver at its frame pacing;
// - the CPU cost of one batch of ten readings: built, written and sent.
#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "json/json.h"
#include "network/console/console_server.h"
#include "network/message_connection/ws_msg_connection.h"
#include "network/motion/accelerometer_handler.h"
#include "network/protocol/phone_messages.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/real_time_driver.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Echoes every message of one client, on its own thread, until it leaves.
class EchoServer {
 public:
  EchoServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      beast::error_code ec;
      tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec) return;
      socket.set_option(tcp::no_delay(true), ec);
      websocket::stream<tcp::socket> ws(std::move(socket));
      ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::sec_websocket_protocol, "kx");
      }));
      ws.accept(ec);
      beast::flat_buffer buffer;
      while (!ec) {
        ws.read(buffer, ec);
        if (ec) break;
        ws.text(ws.got_text());
        ws.write(buffer.data(), ec);
        buffer.consume(buffer.size());
      }
    });
  }
  ~EchoServer() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_RawBeastEcho(benchmark::State& state) {
  EchoServer server;
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
  socket.set_option(tcp::no_delay(true));
  websocket::stream<tcp::socket> ws(std::move(socket));
  ws.handshake("127.0.0.1", "/smartphone");
  ws.text(true);
  const std::string message(100, 'x');
  beast::flat_buffer buffer;
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    auto start = Clock::now();
    ws.write(asio::buffer(message));
    ws.read(buffer);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    buffer.consume(buffer.size());
  }
  ReportPercentiles(state, micros);
  ws.close(websocket::close_code::normal);
}
BENCHMARK(BM_RawBeastEcho)->Iterations(20000)->UseRealTime();

void BM_WSMsgConnectionEcho(benchmark::State& state) {
  kx::log::SetStderrEnabled(false);
  EchoServer server;
  std::atomic<int> opened{0};
  std::atomic<int> received{0};
  kx::WSMsgConnection connection("ws://127.0.0.1:" + std::to_string(server.port()) + "/smartphone", false, "",
                                 {"kx"});
  kx::Subscription onOpen = connection.OnOpen.Subscribe([&](kx::MsgConnection&) { opened = 1; });
  kx::Subscription onMessage = connection.OnMessage.Subscribe(
      [&](kx::MsgConnection&, const kx::JSONMessageEventArgs&) { received.fetch_add(1, std::memory_order_release); });
  connection.ConnectAsync();
  while (!opened) std::this_thread::yield();

  // {"__class":"Bench","text":"xx..."} is 100 bytes once written.
  auto message = LightJSON::JSON::Object();
  message->SetField("__class", "Bench");
  message->SetField("text", std::string(100 - 29, 'x'));
  if (LightJSON::JSON::Stringify(message).size() != 100) state.SkipWithError("message is not 100 bytes");

  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(state.max_iterations));
  int expected = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    connection.SendAsync(message);
    ++expected;
    while (received.load(std::memory_order_acquire) < expected) std::this_thread::yield();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ReportPercentiles(state, micros);
  kx::log::SetStderrEnabled(true);
}
BENCHMARK(BM_WSMsgConnectionEcho)->Iterations(20000)->UseRealTime();


// ---- motion: reading to the console's batch ----

namespace ce = kx::console_emulator;

// 100 readings a second off the steady clock. Each reading carries its
// sequence number in x, and the moment it was handed to the frame (which
// is the moment it enters the handler's queue) is kept per number.
class NumberedAccelerometer final : public kx::platform::IAccelerometer {
 public:
  std::vector<kx::platform::AccelerometerReading> FrameReadings() override {
    auto now = Clock::now();
    if (!started_) {
      started_ = true;
      next_ = now;
    }
    std::vector<kx::platform::AccelerometerReading> readings;
    while (next_ <= now) {
      float seq = static_cast<float>(entered_.size());
      readings.push_back({seq, std::sin(seq * 0.3f), 1.0f});
      entered_.push_back(now);
      next_ += std::chrono::milliseconds(10);
    }
    return readings;
  }
  float MaximumRange() override { return kx::platform::kDesktopAccelerometerRange; }
  const std::vector<Clock::time_point>& entered() const { return entered_; }

 private:
  bool started_ = false;
  Clock::time_point next_{};
  std::vector<Clock::time_point> entered_;
};

// Ends the real-time run once streaming has been on and gone off again, or
// at the latest after `limit`.
class RunEnder final : public kx::Component {
 public:
  RunEnder(kx::RealTimeDriver& driver, std::chrono::seconds limit)
      : driver_(driver), deadline_(Clock::now() + limit) {}

 protected:
  void Update() override {
    auto* handler = kx::AccelerometerHandler::Instance;
    bool streaming = handler && handler->isStreaming();
    streamed_ = streamed_ || streaming;
    if ((streamed_ && !streaming) || Clock::now() > deadline_) driver_.Stop();
  }

 private:
  kx::RealTimeDriver& driver_;
  Clock::time_point deadline_;
  bool streamed_ = false;
};

void BM_ReadingToConsoleBatch(benchmark::State& state) {
  kx::log::SetStderrEnabled(false);
  for (auto _ : state) {
    auto accelerometer = std::make_shared<NumberedAccelerometer>();
    kx::platform::SetAccelerometer(accelerometer);

    ce::EmulatorConfig config;
    config.port = 0;
    config.discovery = false;
    config.discoveryPort = 0;
    std::string error;
    auto scenario = ce::ParseScenario(
        R"({"steps":[{"step":"handshake"},{"step":"motion","seconds":10},{"step":"wait","seconds":1}]})", &error);
    if (!scenario) {
      state.SkipWithError(error.c_str());
      break;
    }
    ce::ConsoleEmulator emulator(config, *scenario);
    std::mutex arrivalsLock;
    std::vector<std::pair<long, Clock::time_point>> arrivals;  // (sequence number, arrival)
    std::vector<std::pair<long, Clock::time_point>> batchNewest;
    emulator.recorder().SetBatchObserver([&](int, const LightJSON::JSONPtr& batch, Clock::time_point now) {
      std::lock_guard lock(arrivalsLock);
      long newest = -1;
      for (const auto& sample : batch->GetField("accelData")->Elements()) {
        newest = std::lround(sample->Elements()[0]->NumberValue());
        arrivals.emplace_back(newest, now);
      }
      batchNewest.emplace_back(newest, now);
    });
    if (!emulator.Start(&error)) {
      state.SkipWithError(error.c_str());
      break;
    }

    kx::Engine engine;
    kx::RealTimeDriver driver(engine);
    kx::Element* root = engine.CreateElement("App");
    kx::ConsoleNetworkManager* session = root->AddComponent<kx::ConsoleNetworkManager>();
    root->AddComponent<kx::AccelerometerHandler>();
    root->AddComponent<RunEnder>(driver, std::chrono::seconds(30));
    kx::ConsoleServer console;
    console.Protocol = emulator.config().EffectiveProtocol();
    console.PairingUrl = "http://127.0.0.1:" + std::to_string(emulator.Port());
    console.DisplayName = "Bench console";
    session->Connect(console);
    driver.Run();
    emulator.Stop();

    std::vector<double> readingMs, newestMs;
    const auto& entered = accelerometer->entered();
    std::lock_guard lock(arrivalsLock);
    for (const auto& [seq, at] : arrivals)
      if (seq >= 0 && static_cast<size_t>(seq) < entered.size())
        readingMs.push_back(std::chrono::duration<double, std::milli>(at - entered[seq]).count());
    for (const auto& [seq, at] : batchNewest)
      if (seq >= 0 && static_cast<size_t>(seq) < entered.size())
        newestMs.push_back(std::chrono::duration<double, std::milli>(at - entered[seq]).count());
    if (readingMs.empty()) {
      state.SkipWithError("no batch reached the console");
      break;
    }
    std::sort(readingMs.begin(), readingMs.end());
    std::sort(newestMs.begin(), newestMs.end());
    auto pct = [](const std::vector<double>& v, int p) { return v[std::min(v.size() - 1, v.size() * p / 100)]; };
    state.counters["readings"] = static_cast<double>(readingMs.size());
    state.counters["batches"] = static_cast<double>(newestMs.size());
    state.counters["frame_hz"] = engine.clock().targetFrameRate;
    state.counters["reading_median_ms"] = pct(readingMs, 50);
    state.counters["reading_p99_ms"] = pct(readingMs, 99);
    // The newest reading of a batch waits for no later frame: what is left is
    // the frame it entered in, the send and the wire.
    state.counters["newest_median_ms"] = pct(newestMs, 50);
    state.counters["newest_p99_ms"] = pct(newestMs, 99);
  }
  kx::platform::SetAccelerometer(nullptr);
  kx::log::SetStderrEnabled(true);
}
BENCHMARK(BM_ReadingToConsoleBatch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- CPU cost of one batch ----

LightJSON::JSONPtr TenReadingBatch(int32_t timeStamp) {
  LightJSON::JSONList samples;
  for (int i = 0; i < 10; ++i) {
    float x = 0.1f * static_cast<float>(i), y = -0.98f + 0.01f * static_cast<float>(i), z = 0.25f;
    samples.push_back(LightJSON::JSON::Array(
        {LightJSON::JSON::Number(x), LightJSON::JSON::Number(y), LightJSON::JSON::Number(z)}));
  }
  return kx::PhoneMessages::ScoringData(timeStamp, std::move(samples));
}

// Frame thread only: the samples and the message built, then written.
void BM_BatchBuildAndWrite(benchmark::State& state) {
  int32_t stamp = 0;
  for (auto _ : state) {
    auto message = TenReadingBatch(stamp);
    std::string text = LightJSON::JSON::Stringify(message);
    benchmark::DoNotOptimize(text);
    stamp += 10;
  }
}
BENCHMARK(BM_BatchBuildAndWrite);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Built, written and sent through the message connection, counting the CPU
// of this process (frame thread and network thread). The receiving end is a
// child process, so that its reads are not counted; it reports on a pipe
// once it has every batch.
void BM_BatchBuildWriteSend(benchmark::State& state) {
  kx::log::SetStderrEnabled(false);
  constexpr int kBatches = 20000;
  for (auto _ : state) {
    asio::io_context io;
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const uint16_t port = acceptor.local_endpoint().port();
    int done[2];
    if (pipe(done) != 0) {
      state.SkipWithError("pipe");
      break;
    }
    pid_t child = fork();
    if (child == 0) {
      beast::error_code ec;
      tcp::socket socket(io);
      acceptor.accept(socket, ec);
      websocket::stream<tcp::socket> ws(std::move(socket));
      ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::sec_websocket_protocol, "kx");
      }));
      ws.accept(ec);
      ws.read_message_max(0);
      beast::flat_buffer buffer;
      int received = 0;
      while (!ec && received < kBatches) {
        ws.read(buffer, ec);
        buffer.consume(buffer.size());
        if (!ec) ++received;
      }
      char byte = received == kBatches ? 1 : 0;
      (void)!write(done[1], &byte, 1);
      _exit(0);
    }
    close(done[1]);
    acceptor.close();

    std::atomic<bool> opened{false};
    kx::WSMsgConnection connection("ws://127.0.0.1:" + std::to_string(port) + "/smartphone", false, "", {"kx"});
    kx::Subscription onOpen = connection.OnOpen.Subscribe([&](kx::MsgConnection&) { opened = true; });
    connection.ConnectAsync();
    while (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    double cpuStart = ProcessCpuSeconds();
    for (int i = 0; i < kBatches; ++i) connection.SendAsync(TenReadingBatch(i * 10));
    char byte = 0;
    bool all = read(done[0], &byte, 1) == 1 && byte == 1;
    double cpu = ProcessCpuSeconds() - cpuStart;
    close(done[0]);
    waitpid(child, nullptr, 0);
    if (!all) {
      state.SkipWithError("the receiver did not get every batch");
      break;
    }
    state.counters["cpu_us_per_batch"] = cpu * 1e6 / kBatches;
    state.counters["bytes_per_batch"] = static_cast<double>(LightJSON::JSON::Stringify(TenReadingBatch(100)).size());
  }
  kx::log::SetStderrEnabled(true);
}
BENCHMARK(BM_BatchBuildWriteSend)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
