// Connection attempts over both address families, the first established one winning.
#pragma once

#include <array>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <optional>

#include "launcher/lookup_worker.hpp"

namespace velandrix {

// How long the first address family has to itself before the other is tried too.
inline constexpr auto fallbackDelay = std::chrono::milliseconds(300);

// The family of the first address first, one address after another; the other
// family once fallbackDelay has passed or the first has failed throughout.
class ConnectRace {
  public:
    explicit ConnectRace(boost::asio::io_context& ioc);

    // The first connection established, or nothing when every attempt failed.
    // Returns once every attempt has ended, so nothing of the race is left pending.
    boost::asio::awaitable<std::optional<boost::asio::ip::tcp::socket>> connect(
        const Endpoints& endpoints);

  private:
    boost::asio::awaitable<void> tryFamily(Endpoints endpoints, bool isFallback);
    void win(boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& ioc_;
    boost::asio::steady_timer allEnded_;
    boost::asio::steady_timer fallback_;
    // The attempt each family has in flight: the first family's and the other's.
    std::array<boost::asio::ip::tcp::socket*, 2> attempts_{};
    std::optional<boost::asio::ip::tcp::socket> winner_;
    int running_ = 0;
};

}  // namespace velandrix
