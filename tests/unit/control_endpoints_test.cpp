// The control endpoints' replies, and what a ping leaves in the liveness record.
#include <gtest/gtest.h>

#include "webservice/control_endpoints.hpp"

namespace velandrix {
namespace {

using namespace std::chrono_literals;

TEST(ControlEndpointsUnitTest, EveryPingMovesTheRecordToItsTime) {
    LivenessRecord liveness;
    EXPECT_FALSE(liveness.copy().pingSeen);
    const MonotonicTime start{};
    for (auto at : {start + 5s, start + 95s, start + 200s}) {
        http::Reply reply;
        servePing(liveness, at, reply);
        EXPECT_EQ(reply.status, 204u);
        EXPECT_EQ(reply.fields[boost::beast::http::field::cache_control], "no-store");
        EXPECT_TRUE(reply.body.pieces.empty());
        const auto record = liveness.copy();
        EXPECT_TRUE(record.pingSeen);
        EXPECT_EQ(record.lastPing, at);
    }
}

}  // namespace
}  // namespace velandrix
