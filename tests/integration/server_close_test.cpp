// The server and its clients in one process, so that the sanitizers see both sides:
// the watchdog closing the server while it is busy, concurrent pings, and how
// connections share the serving threads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "http/router.hpp"
#include "http/server.hpp"
#include "launcher/port_range.hpp"
#include "launcher_process.hpp"
#include "webservice/control_endpoints.hpp"
#include "webservice/file_handler.hpp"
#include "webservice/idle_watchdog.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

class InProcessServer {
  public:
    explicit InProcessServer(const std::string& root) {
        router_.handle(std::string(pingPath), [this](const http::Request&, http::Reply& reply) {
            servePing(liveness, std::chrono::steady_clock::now(), reply);
        });
        router_.handleOthers([this, root](const http::Request& request, http::Reply& reply) {
            {
                std::lock_guard lock(mutex_);
                servingThreads_.insert(std::this_thread::get_id());
            }
            serveFile(root, request, reply);
        });
        auto listener = listenAvailable(basePort, portCount);
        port = listener.value.port;
        served_ = std::async(std::launch::async,
                             [this, socket = std::move(listener.value.socket)]() mutable {
                                 return server_.serve(std::move(socket));
                             });
    }
    ~InProcessServer() {
        if (!served_.valid()) return;
        server_.close();
        served_.wait();
    }
    // Lets the idle watchdog close the server, on a period of milliseconds after a
    // ping long ago, and tells how long serving took to return.
    std::chrono::steady_clock::duration closeByWatchdog() {
        const auto start = std::chrono::steady_clock::now();
        liveness.recordPing(start - 1h);
        boost::asio::co_spawn(server_.executor(),
                              watchIdle(liveness, [this] { server_.close(); },
                                        {std::chrono::steady_clock::now, 5ms, 120s}),
                              boost::asio::detached);
        EXPECT_EQ(served_.get(), "");
        return std::chrono::steady_clock::now() - start;
    }

    // The threads that have served files so far.
    std::set<std::thread::id> servingThreads() {
        std::lock_guard lock(mutex_);
        return servingThreads_;
    }

    LivenessRecord liveness;
    int port = 0;

  private:
    std::mutex mutex_;
    std::set<std::thread::id> servingThreads_;
    http::Router router_;
    http::Server server_{
        [this](const http::Request& request, http::Reply& reply) { router_.serve(request, reply); },
        10s};
    std::future<std::string> served_;
};

TEST(ServerCloseTest, ClosingCutsOffEveryConnectionAtOnce) {
    TempDir dir;
    dir.write("start.html", "start");
    dir.write("big.bin", std::string(64 * 1024 * 1024, 'x'));
    InProcessServer server(dir.path().string());

    // Downloads that stall because nobody reads them, an idle keep-alive
    // connection and a client still sending its header.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<Client>(server.port));
        clients.back()->send(get("/big.bin"));
    }
    auto idle = std::make_unique<Client>(server.port);
    idle->send(get("/start.html"));
    EXPECT_EQ(idle->read().body, "start");
    Client slow(server.port);
    slow.send("GET /start.html HTTP/1.1\r\n");
    std::this_thread::sleep_for(200ms);

    EXPECT_LT(server.closeByWatchdog(), 1s);
    EXPECT_TRUE(idle->closedWithoutReply(1s));
    EXPECT_TRUE(slow.closedWithoutReply(1s));
}

// New descriptors take the lowest free number, and the limit caps that number:
// a limit at the lowest free one leaves none to take.
rlim_t lowestFreeDescriptor() {
    const int fd = ::dup(STDIN_FILENO);
    ::close(fd);
    return static_cast<rlim_t>(fd);
}

// A server that has run out of descriptors pauses between attempts, up to a
// second; closing it must not wait for the pause to end.
TEST(ServerCloseTest, ClosingCutsThePauseAfterRunningOutOfDescriptorsShort) {
    TempDir dir;
    dir.write("start.html", "start");
    InProcessServer server(dir.path().string());
    // Serving has set up its own descriptors once it answers. The client stays
    // open, so that no descriptor comes free until the limit is back.
    Client client(server.port);
    client.send(get("/start.html"));
    ASSERT_EQ(client.read().body, "start");
    std::vector<int> sockets(10);
    for (int& fd : sockets) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit none = saved;
    none.rlim_cur = lowestFreeDescriptor();
    ::setrlimit(RLIMIT_NOFILE, &none);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : sockets) ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::this_thread::sleep_for(2500ms);  // the pauses have grown to a second
    // The limit returns while the server is in its pause, so that only closing
    // can cut the pause short.
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_LT(server.closeByWatchdog(), 500ms);
    for (int fd : sockets) ::close(fd);
}

// Whichever thread wakes first for a burst of new clients may take them all from
// the listener; they are still served on more than one thread.
TEST(ServerThreadsTest, ABurstOfClientsIsSharedOut) {
    TempDir dir;
    dir.write("start.html", "start");
    InProcessServer server(dir.path().string());
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Client>(server.port));
    for (auto& client : clients) client->send(get("/start.html"));
    for (auto& client : clients) EXPECT_EQ(client->read().body, "start");
    EXPECT_GE(server.servingThreads().size(), 2u);
}

TEST(ServerCloseTest, ManyConcurrentPingsAndDownloads) {
    TempDir dir;
    dir.write("start.html", std::string(256 * 1024, 's'));
    InProcessServer server(dir.path().string());
    std::vector<std::thread> threads;
    std::atomic<int> pings{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            Client client(server.port);
            for (int i = 0; i < 40; ++i) {
                client.send(get(t % 2 == 0 ? "/__velandrix_ping" : "/start.html"));
                if (client.read().status == 204) ++pings;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pings, 4 * 40);
    EXPECT_TRUE(server.liveness.copy().pingSeen);
}

}  // namespace
}  // namespace velandrix::testing
