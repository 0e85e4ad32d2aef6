// A reply too large to gather into one write goes out in several; its last
// segment must leave at once rather than wait until the client acknowledges the
// earlier ones, which a client that delays its acknowledgements does only about
// 40 ms later. How long that takes depends on the machine, so the test looks at
// the server's socket itself, which this process shares.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include "in_process_server.hpp"
#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

TEST(SendDelayTest, AReplyWrittenInPartsLeavesNoSegmentWaitingForAnAcknowledgement) {
    TempDir dir;
    dir.write("200k.bin", patternedBytes(200 * 1000));
    InProcessServer server(dir.path().string());
    const std::pair<std::string, std::string> cases[] = {
        {"the whole file", get("/200k.bin")},
        {"the whole file over HTTP/1.0",
         "GET /200k.bin HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"},
        {"one long range", get("/200k.bin", "Range: bytes=0-149999\r\n")},
        {"a long range of several", get("/200k.bin", "Range: bytes=0-9,100-199999\r\n")},
    };
    for (const auto& [name, request] : cases) {
        Client client(server.port);
        client.send(request);
        const Response reply = client.read();
        ASSERT_TRUE(reply.status == 200 || reply.status == 206) << name << ": " << reply.status;
        const int serverEnd = otherEndOf(client.fd());
        ASSERT_GE(serverEnd, 0) << name << ": the server's end of the connection is not found";
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(getsockopt(serverEnd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0) << name;
        EXPECT_NE(noDelay, 0) << name
                              << ": the reply's last segment may wait for an acknowledgement";
    }
}

}  // namespace
}  // namespace velandrix::testing
