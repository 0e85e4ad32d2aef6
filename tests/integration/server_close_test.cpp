// The server under strain in one process, so that the sanitizers see both sides:
// closed by the watchdog while busy, out of descriptors, and many concurrent pings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "in_process_server.hpp"
#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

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
int lowestFreeDescriptor(int open) {
    const int fd = ::fcntl(open, F_DUPFD, 0);
    ::close(fd);
    return fd;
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
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = lowestFreeDescriptor(sockets.front());
    ASSERT_GE(lowest, 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    ASSERT_LT(::dup(sockets.front()), 0);
    sockaddr_in address = loopbackAddress(server.port);
    for (int fd : sockets) ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::this_thread::sleep_for(2500ms);  // the pauses have grown to a second
    // The limit returns while the accept loops are still in their pause, so that
    // closing, and the checks after it, have descriptors to spare.
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_LT(server.closeByWatchdog(), 500ms);
    for (int fd : sockets) ::close(fd);
}

// Reads from a raw socket until a reply with the body "start" has come, the
// connection ends, or nothing comes for ten seconds.
std::string readStartReply(int fd) {
    const timeval patience{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string text;
    char buffer[4096];
    while (!text.ends_with("\r\n\r\nstart")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Clients that arrive while the server has no descriptor to spare wait in the
// listen queue. Once descriptors are free again they are served, though no
// later client comes to wake the accept loops.
TEST(ServerCloseTest, ClientsWaitingThroughThePauseAreServedAfterIt) {
    TempDir dir;
    dir.write("start.html", "start");
    InProcessServer server(dir.path().string());
    Client client(server.port);
    client.send(get("/start.html"));
    ASSERT_EQ(client.read().body, "start");
    std::vector<int> sockets(3);
    for (int& fd : sockets) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = lowestFreeDescriptor(sockets.front());
    ASSERT_GE(lowest, 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    ASSERT_LT(::dup(sockets.front()), 0);
    sockaddr_in address = loopbackAddress(server.port);
    const std::string request = get("/start.html");
    for (int fd : sockets) {
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    std::this_thread::sleep_for(100ms);  // the accept loops fail and pause
    ::setrlimit(RLIMIT_NOFILE, &saved);

    for (int fd : sockets) {
        const std::string reply = readStartReply(fd);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << reply;
        EXPECT_TRUE(reply.ends_with("\r\n\r\nstart")) << reply;
        ::close(fd);
    }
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
