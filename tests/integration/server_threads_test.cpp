// How connections share the serving threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "in_process_server.hpp"
#include "launcher_process.hpp"

namespace velandrix::testing {
namespace {

// A thread woken for a burst of new clients may take several of them before the
// others wake; they are still shared out, no thread serving more than two beyond
// the least busy one.
TEST(ServerThreadsTest, ABurstOfClientsIsSharedOut) {
    TempDir dir;
    dir.write("start.html", "start");
    const std::size_t threads = http::servingThreadCount();
    for (int round = 0; round < 5; ++round) {
        InProcessServer server(dir.path().string());
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<Client>(server.port));
        for (auto& client : clients) client->send(get("/start.html"));
        for (auto& client : clients) EXPECT_EQ(client->read().body, "start");

        const auto served = server.requestsServedByThread();
        std::vector<int> counts(threads, 0);
        std::size_t i = 0;
        for (const auto& [thread, requests] : served) counts.at(i++) = requests;
        const auto [least, most] = std::minmax_element(counts.begin(), counts.end());
        EXPECT_LE(*most - *least, 2) << "round " << round;
    }
}

}  // namespace
}  // namespace velandrix::testing
