/*
 * Delivers one punch order over TCP as a chain of asynchronous steps: resolve, connect, write the
 * line, read an answer. A single timer runs beside the whole chain, and whichever side ends first
 * goes through Finish, which stops the other and reports the outcome. Once the line is written the
 * order counts as delivered, whatever happens to the answer.
 */
#include "service_emulator/punch_dialer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <istream>
#include <memory>

namespace kx::service_emulator {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// A console answer longer than this is not a control reply.
constexpr size_t kMaxReply = 1024;

// Each pending handler holds a shared pointer to the call, and nothing else does once
// SendPunchOrder returns. The object therefore lives until its last handler has run, and it must
// be created through make_shared before Start.
class PunchCall : public std::enable_shared_from_this<PunchCall> {
 public:
  // line_ is built from the member order_, since the parameter has been moved from by then; this
  // relies on order_ being declared before line_.
  PunchCall(asio::any_io_executor executor, PunchOrder order, std::function<void(PunchOutcome)> done)
      : resolver_(executor), socket_(executor), timer_(executor), order_(std::move(order)), done_(std::move(done)),
        line_(PunchLine(order_)), reply_(kMaxReply) {}

  void Start(std::chrono::milliseconds timeout) {
    auto self = shared_from_this();
    timer_.expires_after(timeout);
    timer_.async_wait([self](const error_code& ec) {
      // An error here means that Finish cancelled the timer, so the call is already over.
      if (ec) return;
      // Written but unanswered: the order is out, the console just did not confirm it.
      if (self->outcome_.delivered) return self->Finish();
      self->outcome_.error = "no connection within the time limit";
      self->Finish();
    });
    resolver_.async_resolve(order_.controlHost, std::to_string(order_.controlPort),
                            [self](const error_code& ec, const tcp::resolver::results_type& results) {
                              if (ec) return self->Fail("resolve: " + ec.message());
                              self->Connect(results);
                            });
  }

 private:
  void Connect(const tcp::resolver::results_type& results) {
    auto self = shared_from_this();
    asio::async_connect(socket_, results, [self](const error_code& ec, const tcp::endpoint&) {
      if (ec) return self->Fail("connect: " + ec.message());
      // The text is a member because async_write does not copy it; it must stay in place until the
      // handler runs.
      asio::async_write(self->socket_, asio::buffer(self->line_), [self](const error_code& wec, size_t) {
        if (wec) return self->Fail("write: " + wec.message());
        self->outcome_.delivered = true;
        self->ReadReply();
      });
    });
  }

  void ReadReply() {
    auto self = shared_from_this();
    asio::async_read_until(socket_, reply_, '\n', [self](const error_code& ec, size_t) {
      // A close, or kMaxReply bytes without a line end, lands here as an error and leaves both
      // reply and error empty, with delivered still true.
      if (!ec) {
        std::istream in(&self->reply_);
        std::getline(in, self->outcome_.reply);
        // getline removes only the "\n", so "OK\r\n" would otherwise be reported as "OK\r".
        if (!self->outcome_.reply.empty() && self->outcome_.reply.back() == '\r') self->outcome_.reply.pop_back();
        if (self->outcome_.reply.rfind("ERR", 0) == 0) self->outcome_.error = self->outcome_.reply;
      }
      self->Finish();
    });
  }

  void Fail(std::string error) {
    outcome_.error = std::move(error);
    Finish();
  }

  void Finish() {
    // Cancelled operations still call their handlers, with an error, and so come back here through
    // Fail; the flag keeps done from being called twice.
    if (finished_) return;
    finished_ = true;
    error_code ignored;
    timer_.cancel();
    resolver_.cancel();
    socket_.close(ignored);
    auto done = std::move(done_);
    done(std::move(outcome_));
  }

  tcp::resolver resolver_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  PunchOrder order_;
  std::function<void(PunchOutcome)> done_;
  std::string line_;
  asio::streambuf reply_;
  PunchOutcome outcome_;
  bool finished_ = false;
};

}  // namespace

std::string PunchLine(const PunchOrder& order) {
  return "PUNCH " + order.connectHost + " " + std::to_string(order.connectPort) + "\n";
}

void SendPunchOrder(asio::any_io_executor executor, PunchOrder order, std::chrono::milliseconds timeout,
                    std::function<void(PunchOutcome)> done) {
  auto call = std::make_shared<PunchCall>(std::move(executor), std::move(order), std::move(done));
  call->Start(timeout);
}

}  // namespace kx::service_emulator
