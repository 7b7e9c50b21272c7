#include "platform/net/io_thread.h"

#include <exception>

#include "platform/log/log.h"

namespace kx::net {

IoThread::IoThread() : work_(boost::asio::make_work_guard(io_)) {
  thread_ = std::thread([this] {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        // A throwing handler must not take the thread (and every later
        // handler) with it.
        kx::log::Error(std::string("[IoThread] Run - A socket handler failed: ") + e.what());
      }
    }
  });
}

IoThread::~IoThread() {
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace kx::net
