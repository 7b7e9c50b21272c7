// The HTTP/1.1 side: accepts loopback connections (plain or TLS), reads
// requests within the size limits, records them, applies the fault switches
// and writes the routes' answers. Every handler runs on the thread that runs
// the io_context.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <string>

#include "service_emulator/emulator_log.h"
#include "service_emulator/options.h"
#include "service_emulator/request_log.h"
#include "service_emulator/service_routes.h"

namespace kx::service_emulator {

class HttpServer {
 public:
  // `tls` is null for plain HTTP; it must outlive the server.
  HttpServer(boost::asio::io_context& io, const EmulatorOptions& options, EmulatorLog& log, RequestLog& requests,
             ServiceRoutes& routes, boost::asio::ssl::context* tls);

  // Binds and listens; false with a reason when the address cannot be used.
  bool Listen(std::string* error);
  uint16_t Port() const { return port_; }
  void StartAccepting();
  // Stops taking connections; call on the io_context's thread.
  void Close();

 private:
  void Accept();

  boost::asio::io_context& io_;
  const EmulatorOptions& options_;
  EmulatorLog& log_;
  RequestLog& requests_;
  ServiceRoutes& routes_;
  boost::asio::ssl::context* tls_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retryTimer_;
  uint16_t port_ = 0;
};

}  // namespace kx::service_emulator
