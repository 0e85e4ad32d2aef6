// The HTTP server's own wire behaviour: framing, keep-alive, empty lines between
// requests, the read-header limit and malformed requests.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "launcher_process.hpp"
#include "served_root_test.hpp"

namespace velandrix::testing {
namespace {

using namespace std::chrono_literals;

class ServerTest : public ServedRootTest {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        dir->write("root/start.html", "<html>start</html>");
        dir->write("root/a.txt", "aaa");
        dir->write("root/60k.bin", patternedBytes(60 * 1024));
        serveRoot();
    }
};

TEST_F(ServerTest, EveryReplyCarriesAnImfFixdate) {
    const std::regex imfFixdate(
        R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)");
    for (std::string target : {"/a.txt", "/missing", "//a.txt"}) {
        EXPECT_TRUE(std::regex_match(roundTrip(port, get(target)).header("Date"), imfFixdate))
            << target;
    }
}

// True when nothing arrives from the server within `limit`: long enough, on
// loopback, for it to have read on its own what was sent before.
bool nothingArrivesWithin(const Client& client, std::chrono::milliseconds limit) {
    pollfd p{client.fd(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 0;
}

// Empty lines before a request line, CRLF or a bare LF, are passed over before the
// first request and between later ones, however they are split: they get no
// reply, the request after them is answered and the connection kept.
TEST_F(ServerTest, EmptyLinesBeforeARequestAreIgnored) {
    const std::string post = "POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
    // What is sent in one write, and the statuses of the replies that follow it.
    using Step = std::pair<std::string, std::vector<int>>;
    const std::pair<const char*, std::vector<Step>> cases[] = {
        {"a CRLF after a body", {{post + "\r\n" + get("/a.txt"), {405, 200}}}},
        {"CRLFs after a reply", {{get("/a.txt") + "\r\n\r\n\r\n" + get("/a.txt"), {200, 200}}}},
        {"bare LFs after a reply", {{get("/a.txt") + "\n\n" + get("/a.txt"), {200, 200}}}},
        {"CRLFs before the first request", {{"\r\n\r\n" + get("/a.txt"), {200}}}},
        {"a bare LF before the first request", {{"\n" + get("/a.txt"), {200}}}},
        {"a CRLF alone before the first request", {{"\r\n", {}}, {get("/a.txt"), {200}}}},
        {"a CRLF alone after a body", {{post, {405}}, {"\r\n", {}}, {get("/a.txt"), {200}}}},
        {"a CR and its LF apart",
         {{get("/a.txt") + "\r", {200}}, {"\n", {}}, {get("/a.txt"), {200}}}},
        {"pipelined requests between empty lines",
         {{get("/a.txt") + "\r\n" + get("/start.html") + "\n" + get("/missing"), {200, 200, 404}}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        Client client(port);
        for (const auto& [sent, statuses] : steps) {
            client.send(sent);
            for (const int status : statuses) {
                const auto r = client.read();
                EXPECT_EQ(r.status, status);
                EXPECT_NE(r.header("Connection"), "close");
            }
            EXPECT_TRUE(nothingArrivesWithin(client, 100ms));
        }
        client.send(get("/a.txt"));
        EXPECT_EQ(client.read().body, "aaa");
    }
}

TEST_F(ServerTest, KeepAliveAndPipelining) {
    Client client(port);
    client.send(get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
    client.send(get("/a.txt") + get("/start.html") + get("/missing"));
    EXPECT_EQ(client.read().body, "aaa");
    EXPECT_EQ(client.read().body, "<html>start</html>");
    EXPECT_EQ(client.read().status, 404);
}

// Read as raw bytes: a parser told that the first reply answers HEAD would skip a stray body.
TEST_F(ServerTest, HeadRepliesEndWithTheirHeaderOnAKeptAliveConnection) {
    Client client(port);
    client.send(get("/a.txt", "", "HEAD") + get("/a.txt", "Connection: close\r\n"));
    const std::string bytes = client.readToEnd();
    const auto firstEnd = bytes.find("\r\n\r\n");
    ASSERT_NE(firstEnd, std::string::npos) << bytes;
    EXPECT_TRUE(bytes.starts_with("HTTP/1.1 200 OK\r\n")) << bytes;
    EXPECT_TRUE(bytes.substr(firstEnd + 4).starts_with("HTTP/1.1 200 OK\r\n")) << bytes;
    EXPECT_TRUE(bytes.ends_with("\r\n\r\naaa")) << bytes;
}

TEST_F(ServerTest, Http10ClosesUnlessAskedToKeepAlive) {
    {
        Client client(port);
        client.send("GET /a.txt HTTP/1.0\r\n\r\n");
        const auto r = client.read();
        EXPECT_EQ(r.body, "aaa");
        EXPECT_TRUE(client.closedWithoutReply(2s));
    }
    Client client(port);
    client.send("GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(client.read().header("Connection"), "keep-alive");
    client.send("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.read().body, "aaa");
}

// A body that never ends stands between its connection and the next request, so
// the same limit cuts it off once the reply has gone.
TEST_F(ServerTest, ReadHeaderLimitDropsSlowHeadersAndBodiesButNotIdleConnections) {
    Client idle(port);
    idle.send(get("/a.txt"));
    EXPECT_EQ(idle.read().status, 200);
    // An empty line ends what came before rather than begins a request: it
    // starts no limit.
    idle.send("\r\n");
    Client slowBody(port);
    slowBody.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab");
    EXPECT_EQ(slowBody.read().status, 405);
    Client slow(port);
    slow.send("GET /a.txt HTTP/1.1\r\nHost: x\r\n");
    Client silent(port);
    // Before the first request, empty lines count as its bytes.
    Client blank(port);
    blank.send("\r\n");
    EXPECT_FALSE(slow.closedWithoutReply(9s));
    EXPECT_FALSE(silent.closedWithoutReply(0s));
    EXPECT_FALSE(blank.closedWithoutReply(0s));
    // Meanwhile other connections are served.
    EXPECT_EQ(roundTrip(port, get("/a.txt")).status, 200);
    EXPECT_TRUE(slow.closedWithoutReply(3s));
    EXPECT_TRUE(silent.closedWithoutReply(3s));
    EXPECT_TRUE(blank.closedWithoutReply(3s));
    EXPECT_TRUE(slowBody.closedWithoutReply(3s));
    // A later request's limit runs from its first byte, not from the last reply:
    // a header that comes in two parts after a long idle time is answered.
    idle.send("GET /a.txt HTTP/1.1\r\n");
    std::this_thread::sleep_for(300ms);
    idle.send("Host: x\r\n\r\n");
    EXPECT_EQ(idle.read().body, "aaa");
}

// Sends a chunked body of `chunkSize`-byte chunks in writes of 1 MiB, without
// pause, after its request's reply: true once the server has ended the
// connection, false when it was still open at `giveUp`.
bool chunkedBodyIsCutOff(int port, std::size_t chunkSize, std::chrono::seconds giveUp) {
    std::ostringstream size;
    size << std::hex << chunkSize;
    const std::string chunk = size.str() + "\r\n" + std::string(chunkSize, 'x') + "\r\n";
    std::string write;
    while (write.size() < 1024 * 1024) write += chunk;
    Client client(port, 5s);
    client.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    if (client.read().status != 405) return false;
    const auto end = std::chrono::steady_clock::now() + giveUp;
    while (std::chrono::steady_clock::now() < end) {
        try {
            client.send(write);
        } catch (const std::exception&) {
            // A send that found no room for its patience has not seen the end.
            return client.closedWithoutReply(1s);
        }
    }
    return false;
}

// The same limit holds over a body that comes without pause, whose next bytes
// are always waiting when the server reads: the connection ends at the limit,
// 10 s, and one still open at 20 s has outlived it. The two senders run side by
// side, in small chunks and large ones.
TEST_F(ServerTest, ReadHeaderLimitCutsOffABodySentWithoutPause) {
    std::vector<std::pair<std::size_t, std::future<bool>>> senders;
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{64 * 1024}}) {
        senders.emplace_back(
            chunkSize, std::async(std::launch::async, chunkedBodyIsCutOff, port, chunkSize, 20s));
    }
    for (auto& [chunkSize, sender] : senders) {
        EXPECT_TRUE(sender.get()) << chunkSize << "-byte chunks: still open at 20 s";
    }
}

// A client that has sent all it means to shuts its sending side and reads to the
// end, as `nc -N` does: it gets the replies to what it sent and nothing after
// them, whether it stopped after a request, before one, or inside one.
TEST_F(ServerTest, ClientsThatStopSendingGetTheirRepliesAndNothingMore) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {get("/a.txt") + get("/start.html"), {"aaa", "<html>start</html>"}},
        {"", {}},
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\n", {}},
    };
    for (const auto& [sent, bodies] : cases) {
        Client client(port);
        client.send(sent);
        ::shutdown(client.fd(), SHUT_WR);
        for (const auto& body : bodies) EXPECT_EQ(client.read().body, body) << sent;
        EXPECT_EQ(client.readToEnd(), "") << sent;
    }
}

// A request that cannot be read ends its connection after the reply. The client
// sees that end at once, not once the server has stopped reading what the
// client might still send, which takes 3 s when the client sends nothing more.
TEST_F(ServerTest, MalformedRequests) {
    struct Case {
        std::string raw;
        int status;
        bool endsConnection;
    };
    const Case cases[] = {
        {"NONSENSE\r\n\r\n", 400, true},
        {"GET /a.txt HTTP/9.9\r\n\r\n", 400, true},
        {"GET /a%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET /%6g HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET /%g6 HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET relative HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400, true},
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400, true},
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400,
         true},
        {"GET /a.txt HTTP/1.1\nHost: x\n\n", 400, true},
        // A bare CR is no empty line; empty lines are passed over up to the
        // header's limit in bytes.
        {"\r\r\n" + get("/a.txt"), 400, true},
        {std::string(70000, '\n') + get("/a.txt"), 400, true},
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", 431, true},
        // Either side of the header's limit of 64 KiB.
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nX: " + std::string(65600, 'a') + "\r\n\r\n", 431, true},
        {"OPTIONS * HTTP/1.1\r\nHost: x\r\nX: " + std::string(65400, 'a') + "\r\n\r\n", 200},
        {"CONNECT localhost:80 HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET * HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 200},
    };
    for (const auto& [raw, status, endsConnection] : cases) {
        Client client(port);
        client.send(raw);
        const auto r = client.read();
        EXPECT_EQ(r.status, status) << raw.substr(0, 60);
        if (status == 200) {
            EXPECT_EQ(r.header("Content-Length"), "0");
        }
        if (endsConnection) {
            EXPECT_TRUE(client.closedWithoutReply(2s)) << raw.substr(0, 60);
        }
    }
}

TEST_F(ServerTest, UnreadRequestBodiesAreConsumed) {
    Client client(port);
    client.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(client.read().status, 405);
    client.send(
        "POST /a.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
        "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_EQ(client.read().status, 405);
    client.send(get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
}

// No handler reads a body, so a request is answered as soon as its header is
// in; the body is passed over afterwards, on the way to the next request.
TEST_F(ServerTest, RequestsAreAnsweredBeforeTheirBodies) {
    Client client(port);
    client.send("POST /__velandrix_ping HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(client.read().status, 204);
    client.send("hello" + get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
    client.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(client.read().status, 405);
    client.send("3\r\nabc\r\n0\r\n\r\n" + get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
}

// A client that asks to be told before it sends its body gets its final reply at
// once instead: the body would never be read (RFC 9110, 10.1.1).
TEST_F(ServerTest, ClientsHoldingBackABodyGetTheirReplyAtOnce) {
    const std::string header =
        "POST /a.txt HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\nContent-Length: 5\r\n\r\n";
    Client client(port);
    client.send(header);
    EXPECT_EQ(client.read().status, 405);
    // The client may still send the body; it is passed over.
    client.send("hello" + get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
    client.send(header + "hello" + get("/a.txt"));
    EXPECT_EQ(client.read().status, 405);
    EXPECT_EQ(client.read().body, "aaa");

    // A connection that will not be reused does not wait for the body either: its
    // end follows the reply, long before the read-header limit would end it.
    Client closing(port);
    closing.send(
        "GET /a.txt HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
        "3\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(closing.read().status, 200);
    EXPECT_TRUE(closing.closedWithoutReply(4s));
}

// Bodies announced too long to be worth passing over cost the connection
// instead, and the reply says so; one of 1 MiB is still passed over.
TEST_F(ServerTest, LongBodiesCloseTheConnectionAfterTheReply) {
    const std::pair<std::size_t, bool> announcedLengths[] = {{1024 * 1024, true},
                                                             {1024 * 1024 + 1, false}};
    for (const auto& [length, keptOpen] : announcedLengths) {
        Client announced(port);
        announced.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(length) + "\r\n\r\n");
        const auto reply = announced.read();
        EXPECT_EQ(reply.status, 405) << length;
        if (keptOpen) {
            announced.send(std::string(length, 'x') + get("/a.txt"));
            EXPECT_EQ(announced.read().body, "aaa") << length;
        } else {
            EXPECT_EQ(reply.header("Connection"), "close") << length;
            EXPECT_TRUE(announced.closedWithoutReply(10s)) << length;
        }
    }
}

// A chunked body's length is known only at its end, after the reply has promised
// to keep the connection: it is passed over whatever its length, under the
// read-header limit alone.
TEST_F(ServerTest, ChunkedBodiesOfAnyLengthKeepTheConnection) {
    const std::size_t chunk = 640 * 1024;
    std::string body;
    for (int i = 0; i < 2; ++i) body += "A0000\r\n" + std::string(chunk, 'x') + "\r\n";
    Client client(port);
    client.send("POST /a.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const auto reply = client.read();
    EXPECT_EQ(reply.status, 405);
    EXPECT_FALSE(reply.has("Connection"));
    client.send(body + "0\r\n\r\n" + get("/a.txt"));
    EXPECT_EQ(client.read().body, "aaa");
}

// Replies go out in one write when the socket takes them; when it does not, the
// rest follows once the client reads, byte for byte.
TEST_F(ServerTest, RepliesBeyondWhatTheSocketTakesArriveWhole) {
    Client client(port);
    std::string requests;
    for (int i = 0; i < 100; ++i) requests += get("/60k.bin");
    client.send(requests);
    std::this_thread::sleep_for(200ms);  // the server fills the socket and has to wait
    for (int i = 0; i < 100; ++i) {
        const auto reply = client.read();
        ASSERT_EQ(reply.status, 200);
        ASSERT_EQ(reply.body, patternedBytes(60 * 1024)) << "reply " << i;
    }
}

TEST_F(ServerTest, ManyConcurrentClients) {
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&ok] {
            Client client(port);
            for (int i = 0; i < 50; ++i) {
                client.send(get("/a.txt"));
                if (client.read().body == "aaa") ++ok;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok, 16 * 50);
}

}  // namespace
}  // namespace velandrix::testing
