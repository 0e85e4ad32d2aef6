// The lookup worker. A lookup that outlives its deadline keeps its thread; the
// next lookup gets a fresh one, so a hanging resolver never delays a probe.
#include "launcher/lookup_worker.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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

// One thread that looks names up in turn; the state it shares with the client
// outlives either side.
struct LookupWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::pair<std::string, std::string>> request;  // host and port
    std::optional<Endpoints> result;
    bool busy = false;
    bool leaving = false;
};

LookupWorker::~LookupWorker() {
    leave();
}

void LookupWorker::leave() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->leaving = true;
    shared_->changed.notify_all();
}

bool LookupWorker::idle() const {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    return !shared_->busy;
}

void LookupWorker::start(Resolver resolver) {
    shared_ = std::make_shared<Shared>();
    std::thread([shared = shared_, resolver = std::move(resolver)] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->leaving || shared->request; });
            if (shared->leaving) return;
            const auto [host, port] = *std::exchange(shared->request, std::nullopt);
            lock.unlock();
            Endpoints endpoints = resolver(host, port);
            lock.lock();
            shared->result = std::move(endpoints);
            shared->busy = false;
            shared->changed.notify_all();
        }
    }).detach();
}

std::optional<Endpoints> LookupWorker::lookUp(const Resolver& resolver, const std::string& host,
                                              const std::string& port, Clock::time_point deadline) {
    // A worker still stuck in an earlier lookup is left to it, and a new one takes over.
    if (!idle()) {
        leave();
        start(resolver);
    }
    std::unique_lock lock(shared_->mutex);
    shared_->result.reset();
    shared_->request.emplace(host, port);
    shared_->busy = true;
    shared_->changed.notify_all();
    shared_->changed.wait_until(lock, deadline, [&] { return shared_->result.has_value(); });
    return std::exchange(shared_->result, std::nullopt);
}

}  // namespace velandrix
