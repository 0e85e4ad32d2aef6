// Replies reach the client whole whatever it does with its request body: sends
// it all before reading, sends more than is ever passed over, asks the
// connection to close, or sends more after such a request.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "launcher_process.hpp"
#include "served_root_test.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t MiB = 1024 * 1024;

class ReplyDeliveryTest : public ServedRootTest {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        dir->write("root/start.html", "start");
        dir->write("root/32m.bin", patternedBytes(32 * MiB));
        dir->write("root/200k.bin", patternedBytes(200 * 1000));
        dir->write("root/8m.bin", patternedBytes(8 * MiB));
        serveRoot();
    }
};

struct SentFirst {
    std::string name;
    std::string requestLine;
    std::string extra;
    std::size_t bodySize;
    std::size_t fileSize;
};

// The server answers as soon as the header is in; a client that only reads
// once its body is sent still gets every byte of the reply, and its send never
// waits on the server's writing.
TEST_F(ReplyDeliveryTest, ClientsThatSendTheirWholeBodyBeforeReadingGetTheWholeReply) {
    const SentFirst cases[] = {
        {"long body", "GET /32m.bin HTTP/1.1", "", 2 * MiB, 32 * MiB},
        {"asks to close", "GET /32m.bin HTTP/1.1", "Connection: close\r\n", 300 * 1000, 32 * MiB},
        {"HTTP/1.0", "GET /32m.bin HTTP/1.0", "", 300 * 1000, 32 * MiB},
        {"body beyond the reply", "GET /200k.bin HTTP/1.1", "", 2 * MiB, 200 * 1000},
        {"body the socket cannot hold", "GET /32m.bin HTTP/1.1", "", 4 * MiB, 32 * MiB},
    };
    for (const auto& c : cases) {
        Client client(port, 20s);
        const std::string request = c.requestLine + "\r\nHost: x\r\n" + c.extra +
                                    "Content-Length: " + std::to_string(c.bodySize) + "\r\n\r\n" +
                                    std::string(c.bodySize, 'b');
        try {
            client.send(request);
            const Response reply = client.read();
            EXPECT_EQ(reply.status, 200) << c.name;
            EXPECT_EQ(reply.body.size(), c.fileSize) << c.name;
            EXPECT_TRUE(reply.body == patternedBytes(c.fileSize)) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// A request that ends its connection may still be followed by bytes, a stray
// CRLF (RFC 9112, 2.2) or the next request, which reach the server while the
// reply goes out. The reply still arrives whole: a socket closed with bytes
// unread would send a reset and throw away the reply's unsent tail. The client
// takes little at a time, so the reply, longer than the server's socket can
// hold, is still going out when its bytes come.
TEST_F(ReplyDeliveryTest, BytesAfterARequestThatEndsItsConnectionDoNotCutItsReplyShort) {
    const std::pair<std::string, std::string> cases[] = {
        {"asks to close", "GET /8m.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"},
        {"HTTP/1.0", "GET /8m.bin HTTP/1.0\r\n\r\n"},
    };
    for (const auto& [name, request] : cases) {
        for (const std::string& after : {std::string("\r\n"), get("/start.html")}) {
            Client client;
            const int smallWindow = 64 * 1024;
            ::setsockopt(client.fd(), SOL_SOCKET, SO_RCVBUF, &smallWindow, sizeof smallWindow);
            client.connect(port);
            try {
                client.send(request);
                char first;
                ASSERT_EQ(::recv(client.fd(), &first, 1, MSG_PEEK), 1) << name;
                client.send(after);
                const Response reply = client.read();
                EXPECT_EQ(reply.status, 200) << name;
                EXPECT_TRUE(reply.body == patternedBytes(8 * MiB)) << name;
                EXPECT_TRUE(client.closedWithoutReply(5s)) << name;
            } catch (const std::exception& e) {
                ADD_FAILURE() << name << ", then " << after.size() << " bytes: " << e.what();
            }
        }
    }
}

// After its reply, a connection reads what its client still sends only for a
// while: a client that never stops sending is cut off, whether it sends as fast
// as it can, past the most that is dropped, or a byte at a time, past the
// closing time of 3 s: overdue after 10 s.
TEST_F(ReplyDeliveryTest, AClientThatNeverStopsSendingIsCutOffAfterItsReply) {
    const std::pair<std::size_t, std::chrono::milliseconds> senders[] = {{64 * 1024, 0ms},
                                                                         {1, 100ms}};
    for (const auto& [size, pause] : senders) {
        Client client(port, 10s);
        client.send("POST /start.html HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000000\r\n\r\n");
        EXPECT_EQ(client.read().status, 405);
        const std::string filler(size, 'b');
        const auto begin = std::chrono::steady_clock::now();
        bool cutOff = false;
        while (!cutOff && std::chrono::steady_clock::now() - begin < 10s) {
            try {
                client.send(filler);
            } catch (const std::exception&) {
                cutOff = true;
            }
            std::this_thread::sleep_for(pause);
        }
        EXPECT_TRUE(cutOff) << size << "-byte sends";
    }
}

}  // namespace
}  // namespace velandrix::testing
