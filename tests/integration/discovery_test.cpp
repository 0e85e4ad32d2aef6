// Discovery against small foreign servers and real launchers, each test in a
// private network namespace of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "launcher/connect_race.hpp"
#include "launcher/discovery.hpp"
#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A server on a port of the range that is not a launcher: it reads a request
// and then does whatever the test says with the connection.
class ForeignServer {
  public:
    using Behaviour = std::function<void(int fd)>;

    ForeignServer(int port, Behaviour behaviour)
        : listener_(listenOnLoopback(port)), behaviour_(std::move(behaviour)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~ForeignServer() {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listener_);
    }
    int requests() const { return requests_; }

    // Replies with these bytes and closes.
    static Behaviour reply(std::string bytes) {
        return [bytes](int fd) { sendAll(fd, bytes); };
    }
    static Behaviour versionReply(std::string body, int status = 200) {
        return reply("HTTP/1.1 " + std::to_string(status) +
                     " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd c{fd, POLLIN, 0};
                if (::poll(&c, 1, 1000) <= 0) break;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // A connection that the probe gave up on before it sent its request is none.
            if (request.find("\r\n\r\n") != std::string::npos) ++requests_;
            if (behaviour_) {
                behaviour_(fd);
                ::close(fd);
            } else {
                held_.push_back(fd);  // accepted and never answered
            }
        }
    }

    int listener_;
    Behaviour behaviour_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::vector<int> held_;
    std::thread thread_;
};

std::string startUrlOf(int port) {
    return "http://localhost:" + std::to_string(port) + "/start.html";
}

// A refused port costs no wait: were each to wait out its time limit, the range
// would take 21 of them, and a healthy run takes a few milliseconds.
TEST(DiscoveryTest, NothingRunning) {
    const auto begin = Clock::now();
    EXPECT_EQ(findExisting(), "");
    EXPECT_LT(Clock::now() - begin, 15 * probeTimeout);
}

TEST(DiscoveryTest, TheWholeRangeIsProbedAndNothingAbove) {
    const std::pair<int, bool> cases[] = {{8765, true}, {8785, true}, {8786, false}};
    for (const auto& [port, found] : cases) {
        ForeignServer launcher(port, ForeignServer::versionReply("1.0.1"));
        EXPECT_EQ(findExisting(), found ? startUrlOf(port) : "") << port;
    }
}

TEST(DiscoveryTest, VersionBodies) {
    const std::tuple<std::string, int, bool> cases[] = {
        {"1.0.1", 200, true},
        {"1.0.1\n", 200, true},
        {" \r\t1.0.1\t\r\n ", 200, true},
        {"1.0.1" + std::string(27, ' ') + "anything after the 32nd byte", 200, true},
        {std::string(27, ' ') + "1.0.1", 200, true},
        {"1.0.10", 200, false},
        {"v1.0.1", 200, false},
        {"1.0.1 and more", 200, false},
        {"", 200, false},
        {"1.0.1", 500, false},
        {"1.0.1", 206, false},
    };
    for (const auto& [body, status, match] : cases) {
        ForeignServer server(8765, ForeignServer::versionReply(body, status));
        EXPECT_EQ(findExisting(), match ? startUrlOf(8765) : "") << body << " " << status;
    }
    const std::pair<std::string, bool> raw[] = {
        {"HTTP/1.1 204 No Content\r\n\r\n", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n1.0.1\r\n0\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\n\r\n1.0.1", true},
        // Interim replies come before the reply itself; a protocol switch is final.
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1.0.1", true},
        {"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
         "5\r\n\r\n1.0.1",
         true},
        {"HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
         "5\r\n\r\n1.0.1",
         false},
        {"SSH-2.0-OpenSSH_9.2\r\n", false},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", false},
    };
    for (const auto& [bytes, match] : raw) {
        ForeignServer server(8765, ForeignServer::reply(bytes));
        EXPECT_EQ(findExisting(), match ? startUrlOf(8765) : "") << bytes;
    }
}

// Waits until the other end of the connection, in this process, has read all
// that was sent to it, or has closed.
void waitUntilReadOrClosed(int fd) {
    for (int i = 0; i < 5000; ++i) {
        const int other = otherEndOf(fd);
        int unread = 0;
        if (other < 0 || ::ioctl(other, FIONREAD, &unread) != 0 || unread == 0) return;
        std::this_thread::sleep_for(1ms);
    }
}

// The rest of the body comes once the probe has read the first part, and well
// before the time limit, so that a probe that read on would find it.
TEST(DiscoveryTest, OnlyTheFirstReadCounts) {
    ForeignServer server(8765, [](int fd) {
        sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n1.0");
        waitUntilReadOrClosed(fd);
        sendAll(fd, ".1");
    });
    EXPECT_EQ(findExisting(), "");
}

// The silent port is given up at its time limit, and the next one is probed; the
// upper bound is ten time limits, far from a healthy run and short of forever.
TEST(DiscoveryTest, AListenerThatNeverAnswersCostsOneTimeLimit) {
    ForeignServer silent(8765, nullptr);
    ForeignServer launcher(8766, ForeignServer::versionReply("1.0.1"));
    const auto begin = Clock::now();
    EXPECT_EQ(findExisting(), startUrlOf(8766));
    const auto took = Clock::now() - begin;
    EXPECT_GE(took, 240ms);
    EXPECT_LT(took, 10 * probeTimeout);
}

TEST(DiscoveryTest, LowestMatchingPortWinsAndHigherPortsAreNotProbed) {
    ForeignServer wrongStatus(8765, ForeignServer::versionReply("1.0.1", 404));
    ForeignServer notHttp(8766, ForeignServer::reply("hello\n"));
    LauncherProcess launcher;
    ASSERT_EQ(launcher.readStartUrl(), startUrlOf(8767));
    ForeignServer above(8768, ForeignServer::versionReply("1.0.1"));
    EXPECT_EQ(findExisting(), startUrlOf(8767));
    EXPECT_EQ(above.requests(), 0);
}

TEST(DiscoveryTest, RedirectsAreFollowedButTheProbedPortIsNamed) {
    const auto redirectWith = [](int status) {
        return ForeignServer::reply("HTTP/1.1 " + std::to_string(status) +
                                    " Elsewhere\r\nLocation: "
                                    "http://127.0.0.1:8766/__velandrix_version\r\n"
                                    "Content-Length: 0\r\n\r\n");
    };
    std::optional<ForeignServer> redirect;
    redirect.emplace(8765, redirectWith(302));
    LauncherProcess launcher;
    ASSERT_EQ(launcher.readStartUrl(), startUrlOf(8766));
    for (int status : {301, 302, 303, 307, 308}) {
        redirect.emplace(8765, redirectWith(status));
        EXPECT_EQ(findExisting(), startUrlOf(8765)) << status;
    }
}

// A redirect is followed once its header is in: a body it announces and holds
// back is not waited for, which would take the probe's whole time limit.
TEST(DiscoveryTest, ARedirectsWithheldBodyIsNotWaitedFor) {
    ForeignServer redirect(8765, [](int fd) {
        sendAll(fd,
                "HTTP/1.1 302 Elsewhere\r\nLocation: http://127.0.0.1:8766/__velandrix_version\r\n"
                "Content-Length: 100\r\n\r\n");
        std::this_thread::sleep_for(1s);
    });
    ForeignServer launcher(8766, ForeignServer::versionReply("1.0.1"));
    EXPECT_EQ(findExisting(), startUrlOf(8765));
}

TEST(DiscoveryTest, RedirectLoopsAndOtherSchemesFail) {
    // The probe's one time limit covers every request of the loop, so a run that a
    // busy machine slows to that limit ends sooner; of a few runs, one gets to the end.
    int requests = 0;
    for (int run = 0; run < 5 && requests != maxProbeRequests; ++run) {
        ForeignServer loop(8765, ForeignServer::reply("HTTP/1.1 307 Again\r\nLocation: "
                                                      "/__velandrix_version\r\n\r\n"));
        EXPECT_EQ(findExisting(), "");
        requests = loop.requests();
        EXPECT_LE(requests, maxProbeRequests);
    }
    EXPECT_EQ(requests, maxProbeRequests);
    ForeignServer https(
        8765,
        ForeignServer::reply("HTTP/1.1 301 Moved\r\nLocation: https://localhost:8765/\r\n\r\n"));
    EXPECT_EQ(findExisting(), "");
    // A redirect status without a location is the reply itself.
    ForeignServer bare(
        8766, ForeignServer::reply("HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\n1.0.1"));
    EXPECT_EQ(findExisting(), "");
}

// A resolver that lists ::1 before 127.0.0.1.
Endpoints ipv6First(const std::string&, const std::string& port) {
    const auto p = static_cast<unsigned short>(std::stoi(port));
    return Endpoints{{boost::asio::ip::make_address("::1"), p},
                     {boost::asio::ip::make_address("127.0.0.1"), p}};
}

// A listener on [::1]:port whose one place in the queue is taken: a further
// connection attempt is neither accepted nor refused.
class StalledIPv6Listener {
  public:
    explicit StalledIPv6Listener(int port)
        : listener_(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)),
          filler_(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        const auto* a = reinterpret_cast<const sockaddr*>(&address);
        if (::bind(listener_, a, sizeof address) != 0 || ::listen(listener_, 0) != 0 ||
            ::connect(filler_, a, sizeof address) != 0) {
            throw std::runtime_error("cannot stall [::1]:" + std::to_string(port));
        }
    }
    ~StalledIPv6Listener() {
        ::close(filler_);
        ::close(listener_);
    }

  private:
    int listener_, filler_;
};

// The first family has its head start to itself even when its attempt hangs,
// and the head start outlasts the time limit.
TEST(DiscoveryTest, IPv6FirstThatHangsRunsOutOfTimeBeforeIPv4IsTried) {
    ForeignServer launcher(8765, ForeignServer::versionReply("1.0.1"));
    StalledIPv6Listener stalled(8765);
    const ProbeClient client(ipv6First);
    EXPECT_EQ(findExisting(client), "");
    EXPECT_EQ(launcher.requests(), 0);
}

// The system's resolver lists ::1 before 127.0.0.1 for `localhost`: a hosts
// file of this test's own over /etc/hosts, in a mount namespace that this
// thread, and every launcher it starts, takes for its own.
class LocalhostIPv6First {
  public:
    LocalhostIPv6First() {
        const auto hosts = dir_.write("hosts", "::1 localhost\n127.0.0.1 localhost\n");
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            throw std::runtime_error("cannot put a hosts file in place");
        }
    }
    ~LocalhostIPv6First() { ::umount2("/etc/hosts", MNT_DETACH); }

  private:
    TempDir dir_;
};

// Discovery asks the system's resolver for both families and tries them in its
// order: behind an attempt on ::1 that hangs, the launcher on 127.0.0.1 is out
// of reach, and the new one serves the next port.
TEST(DiscoveryTest, TheSystemsIPv6AnswerIsTriedFirst) {
    LocalhostIPv6First hosts;
    LauncherProcess first;
    ASSERT_EQ(first.readStartUrl(), startUrlOf(8765));
    StalledIPv6Listener stalled(8765);
    LauncherProcess second;
    EXPECT_EQ(second.readStartUrl(), startUrlOf(8766));
}

// The probe runs out of time before the fallback delay ends, so the launcher is
// found only when the refusal on ::1 starts the attempt on 127.0.0.1 at once.
TEST(DiscoveryTest, IPv6FirstWithNothingThereFallsBackAtOnce) {
    static_assert(probeTimeout < fallbackDelay);
    ForeignServer launcher(8765, ForeignServer::versionReply("1.0.1"));
    const ProbeClient client(ipv6First);
    EXPECT_EQ(findExisting(client), startUrlOf(8765));
}

// The lookup that hangs is left behind at its time limit and the next port is
// looked up beside it: a wait for the hanging lookup would cost all of its 8 s, and
// the bound of 6 s is twenty times what a healthy run takes.
TEST(DiscoveryTest, ALookupThatHangsCostsOneTimeLimit) {
    ForeignServer launcher(8766, ForeignServer::versionReply("1.0.1"));
    const ProbeClient client([](const std::string&, const std::string& port) {
        if (port == "8765") std::this_thread::sleep_for(8s);
        return Endpoints{{boost::asio::ip::make_address("127.0.0.1"),
                          static_cast<unsigned short>(std::stoi(port))}};
    });
    const auto begin = Clock::now();
    EXPECT_EQ(findExisting(client), startUrlOf(8766));
    const auto took = Clock::now() - begin;
    EXPECT_GE(took, 240ms);
    EXPECT_LT(took, 6s);
}

TEST(DiscoveryTest, AnotherVersionServesSideBySide) {
    ForeignServer older(8765, ForeignServer::versionReply("1.0.0"));
    LauncherProcess launcher;
    EXPECT_EQ(launcher.readStartUrl(), startUrlOf(8766));
}

TEST(FoundInstanceTest, TestModeEndsSilently) {
    LauncherProcess first;
    ASSERT_EQ(first.readStartUrl(), startUrlOf(8765));
    LauncherProcess second;
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_EQ(second.standardOutput(), "");
    EXPECT_EQ(second.standardError(), "");
}

TEST(FoundInstanceTest, NoBrowserIsFatalWithoutFallback) {
    LauncherProcess first;
    ASSERT_EQ(first.readStartUrl(), startUrlOf(8765));
    LauncherProcess second(
        {.environment = {{"VELANDRIX_TEST_NO_BROWSER", std::nullopt}}, .hideBrowsers = true});
    EXPECT_EQ(second.waitForExit(), 1);
    EXPECT_EQ(
        second.standardError(),
        "Velandrix could not start:\nGoogle Chrome, Microsoft Edge, or Chromium was not found\n");
    EXPECT_EQ(second.standardOutput(), "");
}

}  // namespace
}  // namespace velandrix::testing
