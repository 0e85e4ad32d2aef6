// The first-request waits of one thread, oldest first, under one timer. The
// timer is set for the oldest wait when it starts; when it fires it ends the
// waits that are due and is set again for the next, so it fires about once per
// limit however many connections come and go.
#include "http/first_request_waits.hpp"

#include "http/completion.hpp"

namespace velandrix::http {

namespace asio = boost::asio;
using boost::system::error_code;

FirstRequestWaits::FirstRequestWaits(asio::io_context& context,
                                     std::chrono::steady_clock::duration limit)
    : timer_(context), limit_(limit) {}

asio::awaitable<error_code> FirstRequestWaits::wait(asio::ip::tcp::socket& socket) {
    if (closed_) co_return make_error_code(asio::error::operation_aborted);
    Waiter waiter(socket, std::chrono::steady_clock::now() + limit_);
    waiting_.push_back(waiter);
    if (!armed_) arm();
    auto [ec] = co_await socket.async_wait(asio::socket_base::wait_read, awaitTuple);
    waiter.unlink();
    if (waiter.timedOut) co_return make_error_code(asio::error::timed_out);
    co_return ec;
}

void FirstRequestWaits::close() {
    closed_ = true;
    timer_.cancel();
}

void FirstRequestWaits::arm() {
    armed_ = true;
    timer_.expires_at(waiting_.front().deadline);
    timer_.async_wait([this](const error_code& ec) { expire(ec); });
}

// A wait that is due is ended even if its bytes came at the same moment: its
// coroutine sees it timed out, whatever its socket's wait says.
void FirstRequestWaits::expire(const error_code& ec) {
    armed_ = false;
    if (ec || closed_) return;
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.front().deadline <= now) {
        Waiter& due = waiting_.front();
        waiting_.pop_front();
        due.timedOut = true;
        error_code ignored;
        due.socket.cancel(ignored);
    }
    if (!waiting_.empty()) arm();
}

}  // namespace velandrix::http
