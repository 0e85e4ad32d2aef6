// Test harness: starts the launcher as a real process and talks raw HTTP to it.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velandrix::testing {

inline const std::string bundleExecutable = VELANDRIX_BUNDLE_EXECUTABLE;

struct LaunchOptions {
    std::string executable = bundleExecutable;
    std::vector<std::string> arguments;  // after the program name
    std::filesystem::path workingDirectory = std::filesystem::current_path();
    // Applied over the test's own environment; an empty optional removes the variable.
    std::map<std::string, std::optional<std::string>> environment = {
        {"VELANDRIX_TEST_NO_BROWSER", "1"}};
    // Starts it where every browser and default-browser program it knows cannot be run.
    bool hideBrowsers = false;
    // A lower limit on open descriptors for the launcher; 0 keeps the test's own.
    unsigned openFileLimit = 0;
    // A lower soft limit alone, under the test's own hard limit, as macOS gives a
    // program started from the desktop; 0 keeps the test's own.
    unsigned softOpenFileLimit = 0;
    // Standard output a pipe that nobody reads, so that writing to it fails.
    bool unreadStandardOutput = false;
};

class LauncherProcess {
  public:
    explicit LauncherProcess(const LaunchOptions& options = {});
    ~LauncherProcess();
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    // The first line on standard output, waiting up to `limit` for it; empty if none came.
    std::string readStartUrl(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The port of the start URL; fails the test when none came.
    int port();
    pid_t pid() const { return pid_; }

    // Waits for the process to end; nothing when it is still running after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything written so far to standard output or standard error (after exit: all of it).
    std::string standardOutput();
    std::string standardError();

  private:
    void drain(int fd, std::string& into, std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string out_, err_;
    std::optional<int> exitStatus_;
    int port_ = 0;
};

struct Response {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const;
    bool has(std::string_view name) const;
    // Header names in the order they came, lower-cased.
    std::vector<std::string> names() const;
};

// Sends raw bytes on a fresh connection and reads one reply. `head` says the
// reply has no body whatever its framing says.
Response roundTrip(int port, const std::string& raw, bool head = false);

// "GET <target> HTTP/1.1" with a Host header, and the given extra header lines.
std::string get(std::string_view target, std::string_view extra = "",
                std::string_view method = "GET");

// 127.0.0.1:port.
sockaddr_in loopbackAddress(int port);

// A socket to 127.0.0.1, closed by its destructor.
class Client {
  public:
    // Connected to `port` at once. `patience`: how long a read waits for the next
    // bytes, or a send for room, before it gives up.
    explicit Client(int port, std::chrono::milliseconds patience = std::chrono::seconds(10));
    // Not connected yet: its descriptor is taken now, and connect() connects it.
    Client();
    ~Client();
    void connect(int port);
    void send(const std::string& raw);
    Response read(bool head = false);
    // Every byte the server sends until it closes the connection, as it came.
    std::string readToEnd();
    // True when the server closed the connection within `limit` without sending anything.
    bool closedWithoutReply(std::chrono::milliseconds limit);
    int fd() const { return fd_; }

  private:
    explicit Client(std::chrono::milliseconds patience);

    int fd_;
    std::string pending_;
};

// A listening socket on 127.0.0.1:port, as another program of the test would hold it.
int listenOnLoopback(int port);

// The other end of an IPv4 connection whose both ends are in this process, such
// as a client's and the in-process server's; -1 when it is not, or no longer, open.
int otherEndOf(int fd);

// Bytes of every value but in no simple repeating run, for large files whose
// every byte must arrive in its place.
std::string patternedBytes(std::size_t size);

// A scratch directory removed with the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& relative, const std::string& content);

  private:
    std::filesystem::path path_;
};

}  // namespace velandrix::testing
