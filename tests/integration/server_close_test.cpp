// The server under strain in one process, so that the sanitizers see both sides:
// closed by the watchdog while busy, out of descriptors, and many concurrent pings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/server.hpp"
#include "in_process_server.hpp"
#include "launcher/port_range.hpp"
#include "launcher_process.hpp"
#include "sys/stream_socket.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

TEST(ServerCloseTest, ClosingCutsOffEveryConnectionAtOnce) {
    TempDir dir;
    dir.write("start.html", "start");
    dir.write("big.bin", std::string(64 * 1024 * 1024, 'x'));
    InProcessServer server(dir.path().string());

    // Downloads that stall because nobody reads them, an idle keep-alive
    // connection, one that waits for its client's end after its last reply, a
    // client still sending its header and one that sends nothing.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<Client>(server.port));
        clients.back()->send(get("/big.bin"));
    }
    auto idle = std::make_unique<Client>(server.port);
    idle->send(get("/start.html"));
    EXPECT_EQ(idle->read().body, "start");
    Client closing(server.port);
    closing.send(get("/start.html", "Connection: close\r\n"));
    EXPECT_EQ(closing.read().body, "start");
    Client slow(server.port);
    slow.send("GET /start.html HTTP/1.1\r\n");
    Client silent(server.port);
    std::this_thread::sleep_for(200ms);

    EXPECT_LT(server.closeByWatchdog(), 5s);
    EXPECT_TRUE(idle->closedWithoutReply(1s));
    EXPECT_TRUE(slow.closedWithoutReply(1s));
    EXPECT_TRUE(silent.closedWithoutReply(1s));
}

// New descriptors take the lowest free number, and the limit caps that number:
// a limit at the lowest free one leaves none to take.
int lowestFreeDescriptor(int open) {
    const int fd = ::fcntl(open, F_DUPFD, 0);
    ::close(fd);
    return fd;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when every thread of this process but the calling one sleeps, and not
// on a lock, which would let it run on at once. A thread that runs may hold a
// descriptor for a moment: a serving thread woken by a client that another
// thread took still looks for a connection, and Linux's accept takes a
// descriptor before it finds none waiting.
bool othersAsleep() {
    const auto self = std::to_string(::gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        const std::string stat = contentOf(task.path() / "stat");
        // The state follows the name, which is in parentheses and may hold any byte.
        const auto nameEnd = stat.rfind(") ");
        if (nameEnd == std::string::npos || stat.substr(nameEnd + 2, 1) != "S") return false;
        if (contentOf(task.path() / "wchan").find("futex") != std::string::npos) return false;
    }
    return true;
}

// A server that has answered once, and client sockets made before the limit on
// descriptors drops to the lowest free one, so that the server has none to take
// when they connect. When the server runs out, it pauses between attempts. It
// serves on more threads than this machine has cores, as on a many-core Mac.
class OutOfDescriptorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("start.html", "start");
        server_ = std::make_unique<InProcessServer>(dir_.path().string(), 8);
        // Serving has set up its own descriptors once it answers, and a ping opens
        // no file that could come free later. This client stays open, so that no
        // descriptor comes free until the limit is back.
        first_ = std::make_unique<Client>(server_->port);
        first_->send(get(std::string(pingPath)));
        ASSERT_EQ(first_->read().status, 204);
    }

    void TearDown() override { restoreLimit(); }

    // Makes `count` clients, not yet connected, then, once the serving threads
    // are all waiting, leaves no descriptor free. False when the limit could not
    // be set so. Nothing here may need a descriptor of its own once the limit is
    // down, the sanitizers' checks included.
    bool runOut(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) clients_.push_back(std::make_unique<Client>());
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return false;
        const auto patience = std::chrono::steady_clock::now() + 10s;
        while (!othersAsleep()) {
            if (std::chrono::steady_clock::now() > patience) return false;
            std::this_thread::sleep_for(1ms);
        }
        // Another thread may hold a descriptor for a moment while the lowest free
        // one is found (the sanitizers' checks open a pipe), which leaves one free
        // below the limit once it is closed: then the limit is set again.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const int lowest = lowestFreeDescriptor(clients_.front()->fd());
            if (lowest < 0) return false;
            rlimit none = saved_;
            none.rlim_cur = static_cast<rlim_t>(lowest);
            lowered_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
            if (!lowered_) return false;
            const int spare = ::dup(clients_.front()->fd());
            if (spare < 0) return true;
            ::close(spare);
            restoreLimit();
        }
        return false;
    }

    // Connects every client, and sends `request` on each when there is one.
    void connectAll(const std::string& request = {}) {
        for (auto& client : clients_) {
            client->connect(server_->port);
            if (!request.empty()) client->send(request);
        }
    }

    void restoreLimit() {
        if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
        lowered_ = false;
    }

    TempDir dir_;
    std::unique_ptr<InProcessServer> server_;
    std::unique_ptr<Client> first_;
    std::vector<std::unique_ptr<Client>> clients_;
    rlimit saved_{};
    bool lowered_ = false;
};

// The pause grows up to a second; closing the server must not wait for it to end.
TEST_F(OutOfDescriptorsTest, ClosingCutsThePauseShort) {
    ASSERT_TRUE(runOut(10));
    connectAll();
    std::this_thread::sleep_for(2500ms);  // the pauses have grown to a second
    // The limit returns while the accept loops are still in their pause, so that
    // closing, and the checks after it, have descriptors to spare.
    restoreLimit();

    EXPECT_LT(server_->closeByWatchdog(), 500ms);
}

// Clients that arrive during the pause wait in the listen queue. Once descriptors
// are free again they are served, though no later client comes to wake the
// accept loops.
TEST_F(OutOfDescriptorsTest, ClientsWaitingThroughThePauseAreServedAfterIt) {
    ASSERT_TRUE(runOut(3));
    connectAll(get("/start.html"));
    std::this_thread::sleep_for(100ms);  // the accept loops fail and pause
    restoreLimit();

    for (auto& client : clients_) {
        const Response reply = client->read();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "start");
    }
}

// A file that exists is never "not found": out of descriptors, the server says
// it is unavailable for now, and serves the file once descriptors are free. A
// file served at once shows that a descriptor came free after the limit was set
// (one that a thread of the sanitizers held for a moment): then descriptors are
// taken away again.
TEST_F(OutOfDescriptorsTest, AFileThatCannotBeOpenedForWantOfDescriptorsIsUnavailable) {
    Response refused;
    for (int attempt = 0; attempt < 10 && refused.status != 503; ++attempt) {
        ASSERT_TRUE(runOut(1));
        first_->send(get("/start.html"));
        refused = first_->read();
        restoreLimit();
        ASSERT_TRUE(refused.status == 503 || refused.status == 200) << refused.status;
    }
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "Service unavailable\n");
    first_->send(get("/start.html"));
    EXPECT_EQ(first_->read().body, "start");
}

// Standard error of this process, caught while it lives.
class CaughtStandardError {
  public:
    CaughtStandardError() {
        if (::pipe(pipe_) != 0) throw std::runtime_error("pipe");
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
    }
    ~CaughtStandardError() { release(); }

    // Whether `text` was written within `limit`; what came stays caught.
    bool waitFor(std::string_view text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (caught_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{pipe_[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[512];
            const ssize_t n = ::read(pipe_[0], chunk, sizeof chunk);
            if (n <= 0) return false;
            caught_.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Gives standard error back, and what was written to it meanwhile.
    std::string release() {
        if (saved_ < 0) return {};
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(pipe_[1]);
        saved_ = -1;
        std::string caught = std::move(caught_);
        char chunk[512];
        for (ssize_t n; (n = ::read(pipe_[0], chunk, sizeof chunk)) > 0;) caught.append(chunk, n);
        ::close(pipe_[0]);
        return caught;
    }

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::string caught_;
};

// A handler that throws ends its own connection and no other, and the exception
// is said on standard error rather than lost.
TEST(ServerCloseTest, AStrayExceptionEndsOnlyItsConnectionAndIsReported) {
    CaughtStandardError caught;
    {
        http::Server server(
            [](const http::Request& request, http::Reply& reply) {
                if (request.target.path == "/throw") throw std::runtime_error("handler broke");
                reply.setText("still serving");
            },
            10s);
        auto listener = listenAvailable(basePort, portCount);
        const int port = listener.value.port;
        auto served = std::async(std::launch::async, [&server, &listener] {
            return server.serve(std::move(listener.value.socket));
        });
        Client broken(port);
        broken.send(get("/throw"));
        EXPECT_TRUE(broken.closedWithoutReply(2s));
        EXPECT_EQ(roundTrip(port, get("/other")).body, "still serving");
        server.close();
        EXPECT_EQ(served.get(), "");
    }
    EXPECT_EQ(caught.release(), "Velandrix: a connection ended on an exception: handler broke\n");
}

// No failure to accept ends serving, not even one nobody foresaw: a listener that
// never listens fails each accept as an invalid argument (as Wine's does out of
// handles), and is waited out with growing pauses, each said on standard error,
// until the server is closed. A task beside the server, as the idle watchdog is,
// still waits on its event loop meanwhile.
TEST(ServerCloseTest, AFailingListenerIsWaitedOutUntilTheServerCloses) {
    CaughtStandardError caught;
    {
        http::Server server([](const http::Request&, http::Reply&) {}, 10s, 1);
        boost::asio::steady_timer watchdog(server.executor(), 1h);
        watchdog.async_wait([](boost::system::error_code) {});
        auto served = std::async(std::launch::async, [&server] {
            return server.serve(openStreamSocket(AF_INET));  // never listens: accepting fails
        });
        EXPECT_TRUE(caught.waitFor("retrying in 20 ms\n", 10s));
        EXPECT_EQ(served.wait_for(0s), std::future_status::timeout);
        server.close();
        boost::asio::post(server.executor(), [&watchdog] { watchdog.cancel(); });
        EXPECT_EQ(served.get(), "");
    }
    const std::string failure = "Velandrix: accepting a connection failed (Invalid argument); ";
    EXPECT_TRUE(caught.release().starts_with(failure + "retrying in 5 ms\n" + failure +
                                             "retrying in 10 ms\n" + failure +
                                             "retrying in 20 ms\n"));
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
