// An io_context served by one thread for as long as the object lives: the
// socket thread of a UDP agent or relay. Handlers run on that thread; work
// posted after destruction began is never run.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

namespace kx::net {

class IoThread {
 public:
  IoThread();
  // Stops the context and joins the thread; handlers still queued are
  // destroyed unrun when the context goes.
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  boost::asio::io_context& context() { return io_; }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace kx::net
