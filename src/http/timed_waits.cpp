// The timed waits of one thread, oldest first, under one timer. The timer is
// set for the oldest wait when it starts; when it fires it ends the waits that
// are due and is set again for the next, so it fires about once per limit
// however many connections come and go.
#include "http/timed_waits.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

TimedWaits::TimedWaits(asio::io_context& context, std::chrono::steady_clock::duration limit)
    : timer_(context), limit_(limit) {}

// Once closed, the server has closed every socket, which ends their operations.
TimedWaits::Wait::Wait(TimedWaits& waits, asio::ip::tcp::socket& socket)
    : socket_(socket), deadline_(std::chrono::steady_clock::now() + waits.limit_) {
    if (waits.closed_) return;
    waits.waiting_.push_back(*this);
    if (!waits.armed_) waits.arm();
}

void TimedWaits::close() {
    closed_ = true;
    timer_.cancel();
}

void TimedWaits::arm() {
    armed_ = true;
    timer_.expires_at(waiting_.front().deadline_);
    timer_.async_wait([this](const error_code& ec) { expire(ec); });
}

// A wait that is due is ended even if its bytes came at the same moment: its
// coroutine sees it timed out, whatever its socket's operation says.
void TimedWaits::expire(const error_code& ec) {
    armed_ = false;
    if (ec || closed_) return;
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.front().deadline_ <= now) {
        Wait& due = waiting_.front();
        waiting_.pop_front();
        due.timedOut_ = true;
        error_code ignored;
        due.socket_.cancel(ignored);
    }
    if (!waiting_.empty()) arm();
}

}  // namespace velandrix::http
