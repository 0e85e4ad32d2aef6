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

// Once the service has ended, by the watchdog's decision or by other means,
// nothing keeps it alive again: a window opened then would be left without a server.
TEST(ControlEndpointsUnitTest, AnEndedServiceTakesNoSignOfLife) {
    LivenessRecord liveness;
    const MonotonicTime start{};
    EXPECT_TRUE(liveness.recordPing(start + 1s));
    EXPECT_FALSE(
        liveness.endIf([](const LivenessRecord::Copy& record) { return !record.pingSeen; }));
    EXPECT_TRUE(liveness.recordPing(start + 2s));
    EXPECT_TRUE(liveness.endIf(
        [&](const LivenessRecord::Copy& record) { return record.lastPing == start + 2s; }));
    EXPECT_FALSE(liveness.recordPing(start + 3s));
    EXPECT_EQ(liveness.copy().lastPing, start + 2s);
    EXPECT_TRUE(liveness.endIf([](const LivenessRecord::Copy&) { return false; }));
}

}  // namespace
}  // namespace velandrix
