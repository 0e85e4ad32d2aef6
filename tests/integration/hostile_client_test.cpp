// Clients that try to break the service: slow headers by the hundred, too many
// descriptors, paths that climb out of the root, and requests that try to
// smuggle a second request past the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

const std::string secret = "the secret beside the root";

class HostileClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("secret.txt", secret);
        dir.write("root/start.html", "start");
        dir.write("root/inner.txt", "INNER");
        dir.write("root/a/b/c/d/e/f/g/h/deep.txt", "deep");
    }
    LaunchOptions options() { return {.arguments = {(dir.path() / "root").string()}}; }
    TempDir dir;
};

TEST_F(HostileClientTest, HundredsOfSlowHeadersDoNotStallOthersAndAreDropped) {
    LauncherProcess launcher(options());
    const int port = launcher.port();
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 500; ++i) {
        slow.push_back(std::make_unique<Client>(port));
        slow.back()->send("GET /start.html HTTP/1.1\r\n");
    }
    // Stalled behind them, the request would wait out their 10 s limit; a busy
    // machine takes a fraction of that to answer it.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(roundTrip(port, get("/start.html")).body, "start");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    // Each is dropped within a few seconds of the limit, all of them waited for together.
    const auto overdue = begin + 16s;
    int dropped = 0;
    for (auto& client : slow) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            overdue - std::chrono::steady_clock::now());
        dropped += client->closedWithoutReply(std::max(left, 0ms));
    }
    EXPECT_EQ(dropped, 500);
}

TEST_F(HostileClientTest, RunningOutOfDescriptorsIsSurvived) {
    auto o = options();
    o.openFileLimit = 40;
    LauncherProcess launcher(o);
    const int port = launcher.port();
    {
        // Far more idle connections than the launcher may hold descriptors.
        std::vector<std::unique_ptr<Client>> crowd;
        for (int i = 0; i < 80; ++i) crowd.push_back(std::make_unique<Client>(port));
        const auto overdue = std::chrono::steady_clock::now() + 10s;
        while (launcher.standardError().find("Too many open files") == std::string::npos &&
               std::chrono::steady_clock::now() < overdue) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_NE(launcher.standardError().find("Too many open files"), std::string::npos);
    }
    // Once the crowd has gone, the launcher serves again within its longest pause.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(roundTrip(port, get("/start.html")).body, "start");
    EXPECT_FALSE(launcher.waitForExit(0ms).has_value());
}

std::vector<std::string> traversalPayloads() {
    std::vector<std::string> payloads;
    const std::vector<std::string> ups = {"..",   "%2e%2e",     "%2E%2E",       ".%2e",
                                          "%2e.", "%252e%252e", "%c0%ae%c0%ae", "..%00",
                                          "..\\", "%2e%2e%5c",  "..%5c",        "%u002e%u002e"};
    const std::vector<std::string> separators = {"/", "%2f", "%2F", "%5c", "\\", "%252f"};
    for (const auto& up : ups) {
        for (const auto& separator : separators) {
            for (int depth = 1; depth <= 8; ++depth) {
                std::string path = "/";
                for (int i = 0; i < depth; ++i) path += up + separator;
                payloads.push_back(path + "secret.txt");
                payloads.push_back("/a/b/c/" + path.substr(1) + "secret.txt");
            }
        }
    }
    payloads.push_back("/secret.txt%00.html");
    payloads.push_back("//..//..//secret.txt");
    payloads.push_back("http://localhost/../secret.txt");
    return payloads;
}

TEST_F(HostileClientTest, NothingOutsideTheRootIsEverServed) {
    LauncherProcess launcher(options());
    Client client(launcher.port());
    int served = 0;
    for (const auto& payload : traversalPayloads()) {
        client.send(get(payload));
        auto reply = client.read();
        if (reply.status == 307) {
            // A redirect to the canonical path is followed once.
            client.send(get(reply.header("Location")));
            reply = client.read();
        }
        EXPECT_EQ(reply.body.find(secret), std::string::npos) << payload;
        served += reply.status == 200;
    }
    EXPECT_EQ(served, 0);
}

TEST_F(HostileClientTest, EndlessChunkFramingIsCutOff) {
    LauncherProcess launcher(options());
    Client client(launcher.port(), 5s);
    client.send("POST /start.html HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5;");
    // The request is answered once its header is in; the chunk extension that
    // never ends, met while its body is passed over, closes the connection.
    int status = 0;
    try {
        for (int i = 0; i < 64; ++i) client.send(std::string(16 * 1024, 'x'));
        status = client.read().status;
        EXPECT_TRUE(client.closedWithoutReply(5s));
    } catch (const std::exception&) {
        status = -1;  // closed before all of it was sent
    }
    EXPECT_TRUE(status == 405 || status == -1) << status;
    EXPECT_EQ(roundTrip(launcher.port(), get("/start.html")).body, "start");
}

TEST_F(HostileClientTest, SmuggledRequestsAreNeverServed) {
    const std::string inner = "GET /inner.txt HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string chunked = "2c\r\n" + inner.substr(0, 44) + "\r\n0\r\n\r\n";
    const std::string length = std::to_string(inner.size());
    const std::string outer = "POST /start.html HTTP/1.1\r\nHost: x\r\n";
    const std::vector<std::string> payloads = {
        outer + "Content-Length: " + length + "\r\nContent-Length: 0\r\n\r\n" + inner,
        outer + "Content-Length: 0\r\nContent-Length: " + length + "\r\n\r\n" + inner,
        outer + "Content-Length: " + length + ", 0\r\n\r\n" + inner,
        outer + "Transfer-Encoding: chunked\r\nContent-Length: 0\r\n\r\n" + chunked,
        outer + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked,
        outer + "Transfer-Encoding : chunked\r\n\r\n" + chunked,
        outer + "Transfer-Encoding:\tchunked\r\n\r\n" + chunked,
        outer + "Transfer-Encoding: ChUnKeD\r\n\r\n" + chunked,
        outer + "Transfer-Encoding: xchunked\r\n\r\n" + chunked,
        outer + "Transfer-Encoding: chunked, identity\r\n\r\n" + chunked,
        // A folded line continues the one before it: the chunk then reads as a bad request.
        outer + " Transfer-Encoding: chunked\r\n\r\n" + chunked,
        "POST /start.html HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
        "0\r\n\r\n" +
            inner,
        "POST /start.html HTTP/1.1\nHost: x\nContent-Length: " + length + "\n\n" + inner,
        outer + std::string("X-Nul: a\0b\r\n", 12) + "Content-Length: " + length + "\r\n\r\n" +
            inner,
        outer + "Content-Length: +" + length + "\r\n\r\n" + inner,
    };
    LauncherProcess launcher(options());
    for (const auto& payload : payloads) {
        Client client(launcher.port(), 1s);
        client.send(payload);
        std::vector<Response> replies;
        try {
            while (replies.size() < 3) replies.push_back(client.read());
        } catch (const std::exception&) {
            // closed, or nothing more within the client's patience
        }
        for (const auto& reply : replies) {
            EXPECT_NE(reply.body, "INNER") << payload;
            EXPECT_TRUE(reply.status == 400 || reply.status == 405)
                << reply.status << " " << payload;
        }
        // After a 400 the connection is closed: nothing more is read from it.
        for (std::size_t i = 0; i + 1 < replies.size(); ++i)
            EXPECT_NE(replies[i].status, 400) << payload;
    }
}

}  // namespace
}  // namespace velandrix::testing
