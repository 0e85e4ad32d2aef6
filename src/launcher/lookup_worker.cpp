// The lookup worker. A lookup that outlives its deadline keeps its thread; the
// next lookup gets a fresh one, so a hanging resolver never delays a probe.
#include "launcher/lookup_worker.hpp"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "sys/socket_headers.hpp"

namespace velandrix {

using Clock = std::chrono::steady_clock;
using boost::asio::ip::tcp;

Endpoints systemResolve(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    Endpoints endpoints;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return endpoints;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        tcp::endpoint endpoint;
        endpoint.resize(a->ai_addrlen);
        std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
        endpoints.push_back(endpoint);
    }
    ::freeaddrinfo(found);
    return endpoints;
}

namespace {

// Discovery hands a lookup over every few dozen microseconds; putting a thread to
// sleep and waking it costs more than that, so each side first spins this long.
constexpr auto spinLimit = std::chrono::milliseconds(1);

// Spins until `flag` is set or spinLimit has passed; true when it was set.
bool spinFor(const std::atomic<bool>& flag) {
    for (const auto until = Clock::now() + spinLimit; Clock::now() < until;) {
        if (flag.load(std::memory_order_acquire)) return true;
        std::this_thread::yield();
    }
    return flag.load(std::memory_order_acquire);
}

}  // namespace

// One thread that looks names up in turn; the state it shares with the client
// outlives either side.
struct LookupWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::string host, port;
    Endpoints result;
    std::atomic<bool> requested = false;
    std::atomic<bool> answered = false;
    std::atomic<bool> leaving = false;

    // Sets the flag under the lock, so that a waiter cannot miss it, and wakes the other side.
    void raise(std::atomic<bool>& flag) {
        {
            std::lock_guard lock(mutex);
            flag.store(true, std::memory_order_release);
        }
        changed.notify_all();
    }
};

LookupWorker::~LookupWorker() {
    leave();
}

void LookupWorker::leave() {
    if (!shared_) return;
    shared_->raise(shared_->leaving);
    shared_.reset();
}

void LookupWorker::start(Resolver resolver) {
    shared_ = std::make_shared<Shared>();
    std::thread([shared = shared_, resolver = std::move(resolver)] {
        for (;;) {
            if (!spinFor(shared->requested)) {
                std::unique_lock lock(shared->mutex);
                shared->changed.wait(lock, [&] { return shared->requested || shared->leaving; });
            }
            if (shared->leaving) return;
            shared->requested = false;
            shared->result = resolver(shared->host, shared->port);
            shared->raise(shared->answered);
        }
    }).detach();
}

std::optional<Endpoints> LookupWorker::lookUp(const Resolver& resolver, const std::string& host,
                                              const std::string& port, Clock::time_point deadline) {
    if (!shared_) start(resolver);
    shared_->host = host;
    shared_->port = port;
    shared_->answered = false;
    shared_->raise(shared_->requested);
    bool answered = spinFor(shared_->answered);
    if (!answered) {
        std::unique_lock lock(shared_->mutex);
        answered =
            shared_->changed.wait_until(lock, deadline, [&] { return shared_->answered.load(); });
    }
    if (answered) return std::move(shared_->result);
    // Still looking up: the worker is left to finish alone, and the next lookup gets a new one.
    leave();
    return std::nullopt;
}

}  // namespace velandrix
