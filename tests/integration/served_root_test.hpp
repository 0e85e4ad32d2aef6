// A suite whose tests share one launcher, serving the "root" folder of a scratch
// folder that the suite fills first.
#pragma once

#include <gtest/gtest.h>

#include "launcher_process.hpp"

namespace velandrix::testing {

// Suites run one after another, each starting and ending the launcher.
class ServedRootTest : public ::testing::Test {
  protected:
    // Called by the suite's SetUpTestSuite() once it has written the files into `dir`.
    static void serveRoot() {
        launcher = new LauncherProcess({.arguments = {(dir->path() / "root").string()}});
        port = launcher->port();
    }

    static void TearDownTestSuite() {
        delete launcher;
        delete dir;
    }

    static inline TempDir* dir = nullptr;
    static inline LauncherProcess* launcher = nullptr;
    static inline int port = 0;
};

}  // namespace velandrix::testing
