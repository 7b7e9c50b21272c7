// kx-hostile-console: a WebSocket server on a loopback address that accepts
// the phone's upgrade (selecting the first offered subprotocol) and then
// misbehaves in one chosen way:
//   --flood BYTES      sends text messages of that size as fast as the phone
//                      takes them (valid JSON objects of an unknown class)
//   --control-text     sends one message whose texts hold NUL, ESC and CR/LF
// It prints "listen ws://127.0.0.1:PORT/smartphone" once ready, and on exit
// (SIGTERM, or --for S) the number of messages and bytes it sent.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::atomic<bool> gStop{false};
std::atomic<unsigned long long> gMessages{0};
std::atomic<unsigned long long> gBytes{0};

extern "C" void OnSignal(int) { gStop.store(true); }

struct Options {
  std::string listen = "127.0.0.1";
  unsigned short port = 0;
  size_t floodBytes = 0;
  bool controlText = false;
  double forSeconds = 0;
};

std::string FloodMessage(size_t bytes) {
  const std::string head = R"({"__class":"KX_Flood","pad":")";
  const std::string tail = R"("})";
  std::string text = head;
  if (bytes > head.size() + tail.size()) text.append(bytes - head.size() - tail.size(), 'x');
  return text + tail;
}

// Raw NUL and ESC bytes inside the text (valid UTF-8), and a line break
// written as the JSON escapes a reader turns back into CR and LF.
std::string ControlMessage() {
  std::string text = R"({"__class":"KX_TriggerTransition_ConsoleCommandData","displayText":"a)";
  text += std::string("\0", 1);
  text += "\x1b[31mred\x1b[0m";
  text += R"(\r\nInjected: line"})";
  return text;
}

void Serve(tcp::socket socket, const Options& options) {
  try {
    websocket::stream<tcp::socket> ws(std::move(socket));
    beast::flat_buffer buffer;
    beast::http::request<beast::http::string_body> request;
    beast::http::read(ws.next_layer(), buffer, request);
    std::string offered(request[beast::http::field::sec_websocket_protocol]);
    std::string selected = offered.substr(0, offered.find(','));
    ws.set_option(websocket::stream_base::decorator([selected](websocket::response_type& response) {
      if (!selected.empty()) response.set(beast::http::field::sec_websocket_protocol, selected);
    }));
    ws.accept(request);
    ws.text(true);
    if (options.controlText) {
      const std::string text = ControlMessage();
      ws.write(asio::buffer(text));
      ++gMessages;
      gBytes += text.size();
    }
    if (options.floodBytes > 0) {
      const std::string text = FloodMessage(options.floodBytes);
      while (!gStop.load()) {
        ws.write(asio::buffer(text));
        ++gMessages;
        gBytes += text.size();
      }
    }
    // Then answer like a quiet console until the phone leaves.
    for (;;) {
      beast::flat_buffer in;
      ws.read(in);
    }
  } catch (const std::exception&) {
    // The phone left.
  }
}

bool ParseArgs(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--listen" && (v = value())) {
      options.listen = v;
    } else if (arg == "--port" && (v = value())) {
      options.port = static_cast<unsigned short>(std::atoi(v));
    } else if (arg == "--flood" && (v = value())) {
      options.floodBytes = static_cast<size_t>(std::atoll(v));
    } else if (arg == "--control-text") {
      options.controlText = true;
    } else if (arg == "--for" && (v = value())) {
      options.forSeconds = std::atof(v);
    } else {
      std::fprintf(stderr,
                   "usage: kx-hostile-console [--listen ADDR] [--port N] [--flood BYTES] [--control-text] [--for S]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, options)) return 2;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);

  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address(options.listen), options.port});
  std::printf("listen ws://%s:%u/smartphone\n", options.listen.c_str(), acceptor.local_endpoint().port());
  std::fflush(stdout);

  std::vector<std::thread> sessions;
  acceptor.non_blocking(true);
  const auto start = std::chrono::steady_clock::now();
  while (!gStop.load()) {
    if (options.forSeconds > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= options.forSeconds)
      break;
    boost::system::error_code ec;
    tcp::socket socket(io);
    acceptor.accept(socket, ec);
    if (ec) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    socket.non_blocking(false);
    sessions.emplace_back(Serve, std::move(socket), std::cref(options));
  }
  gStop.store(true);
  std::printf("sent %llu messages, %llu bytes\n", gMessages.load(), gBytes.load());
  std::fflush(stdout);
  // Sessions blocked in a read end with the process.
  std::_Exit(0);
}
