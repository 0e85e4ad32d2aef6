// How connections share the serving threads.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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

// The CPUs this test may run on, in order.
std::vector<int> allowedCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return {};
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
    }
    return cpus;
}

// The threads of a launcher that serve: those that carry the serving threads'
// name, and its main thread.
int servingThreadsOf(pid_t pid) {
    int count = 1;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "serving") ++count;
    }
    return count;
}

// Started on one, three or all of the CPUs this test may use (as many as there
// are, on a smaller machine), the launcher serves on as many threads as it has
// CPUs, at least two and at most four. Once the start URL is out, every serving
// thread beside the main one runs under its name.
TEST(ServerThreadsTest, ServingThreadsFollowTheAllowedCpus) {
    const std::vector<int> cpus = allowedCpus();
    ASSERT_FALSE(cpus.empty());
    for (const std::size_t wanted : {std::size_t{1}, std::size_t{3}, cpus.size()}) {
        const std::size_t given = std::min(wanted, cpus.size());
        std::string list;
        for (std::size_t i = 0; i < given; ++i) {
            if (i > 0) list += ',';
            list += std::to_string(cpus[i]);
        }
        LauncherProcess launcher({.executable = "/usr/bin/taskset",
                                  .arguments = {"--cpu-list", list, bundleExecutable}});
        ASSERT_FALSE(launcher.readStartUrl().empty()) << launcher.standardError();
        EXPECT_EQ(servingThreadsOf(launcher.pid()),
                  static_cast<int>(std::clamp<std::size_t>(given, 2, 4)))
            << "on CPUs " << list;
    }
}

}  // namespace
}  // namespace velandrix::testing
