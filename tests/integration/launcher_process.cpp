// Launcher processes and raw HTTP for the integration tests.
#include "launcher_process.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velandrix::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> mergedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!changes.contains(name)) result.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (value) result.push_back(name + "=" + *value);
    }
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// In a mount namespace of its own, puts /dev/null over every program the
// launcher could start a window with, and over the one that would show its
// notices on the desktop of whoever runs the tests: they exist but cannot be run.
bool hideBrowsers() {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    for (const char* program :
         {"/usr/bin/google-chrome-stable", "/usr/bin/google-chrome",
          "/usr/bin/microsoft-edge-stable", "/usr/bin/microsoft-edge", "/usr/bin/chromium",
          "/usr/bin/chromium-browser", "/snap/bin/chromium",
          "/var/lib/flatpak/exports/bin/com.google.Chrome",
          "/var/lib/flatpak/exports/bin/com.microsoft.Edge",
          "/var/lib/flatpak/exports/bin/org.chromium.Chromium", "/usr/bin/xdg-open",
          "/usr/bin/notify-send"}) {
        if (::access(program, F_OK) == 0 &&
            ::mount("/dev/null", program, nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

LauncherProcess::LauncherProcess(const LaunchOptions& options) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> argv = {std::filesystem::path(options.executable).filename().string()};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    auto envStrings = mergedEnvironment(options.environment);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envStrings);
    pid_ = ::fork();
    if (pid_ == 0) {
        if (options.hideBrowsers && !hideBrowsers()) ::_exit(126);
        if (options.openFileLimit > 0) {
            const rlimit limit{options.openFileLimit, options.openFileLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        if (options.softOpenFileLimit > 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = options.softOpenFileLimit;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(options.workingDirectory.c_str()) != 0) ::_exit(127);
        ::execve(options.executable.c_str(), argvPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (options.unreadStandardOutput) ::close(out[0]);
    stdout_ = options.unreadStandardOutput ? -1 : out[0];
    stderr_ = err[0];
}

LauncherProcess::~LauncherProcess() {
    if (!exitStatus_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdout_);
    ::close(stderr_);
}

void LauncherProcess::drain(int fd, std::string& into, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        into.append(buffer, static_cast<std::size_t>(n));
        if (&into == &out_ && into.find('\n') != std::string::npos) return;
    }
}

std::string LauncherProcess::readStartUrl(std::chrono::milliseconds limit) {
    if (out_.find('\n') == std::string::npos) drain(stdout_, out_, limit);
    const auto newline = out_.find('\n');
    return newline == std::string::npos ? std::string() : out_.substr(0, newline);
}

int LauncherProcess::port() {
    if (port_ == 0) {
        const std::string url = readStartUrl();
        const std::string prefix = "http://localhost:";
        if (!url.starts_with(prefix))
            throw std::runtime_error("no start URL; stderr: " + standardError());
        port_ = std::stoi(url.substr(prefix.size()));
    }
    return port_;
}

std::optional<int> LauncherProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!exitStatus_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitStatus_;
}

std::string LauncherProcess::standardOutput() {
    drain(stdout_, out_, std::chrono::milliseconds(exitStatus_ ? 1000 : 0));
    return out_;
}

std::string LauncherProcess::standardError() {
    drain(stderr_, err_, std::chrono::milliseconds(exitStatus_ ? 1000 : 0));
    return err_;
}

std::string Response::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (boost::beast::iequals(n, name)) return v;
    }
    return {};
}

bool Response::has(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (boost::beast::iequals(n, name)) return true;
    }
    return false;
}

std::vector<std::string> Response::names() const {
    std::vector<std::string> result;
    for (const auto& [n, v] : headers) {
        std::string lower;
        for (char c : n)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        result.push_back(lower);
    }
    return result;
}

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

Client::Client(int port, std::chrono::milliseconds patience) : Client(patience) {
    connect(port);
}

Client::Client() : Client(std::chrono::seconds(10)) {}

Client::Client(std::chrono::milliseconds patience)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval timeout{patience.count() / 1000,
                    static_cast<suseconds_t>(patience.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

void Client::connect(int port) {
    sockaddr_in address = loopbackAddress(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("connect to port " + std::to_string(port) + " failed");
    }
}

Client::~Client() {
    ::close(fd_);
}

void Client::send(const std::string& raw) {
    std::string_view left = raw;
    while (!left.empty()) {
        const ssize_t n = ::send(fd_, left.data(), left.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        left.remove_prefix(static_cast<std::size_t>(n));
    }
}

Response Client::read(bool head) {
    namespace http = boost::beast::http;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1ull << 32);
    parser.skip(head);
    boost::beast::flat_buffer buffer;
    auto feed = [&](boost::beast::error_code& ec) {
        while (buffer.size() > 0 && !parser.is_done()) {
            const auto used = parser.put(buffer.data(), ec);
            buffer.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                return;
            }
            if (ec) return;
        }
    };
    buffer.commit(
        boost::asio::buffer_copy(buffer.prepare(pending_.size()), boost::asio::buffer(pending_)));
    bool received = !pending_.empty();
    pending_.clear();
    for (;;) {
        boost::beast::error_code ec;
        feed(ec);
        if (ec) throw std::runtime_error("bad reply: " + ec.message());
        if (parser.is_done()) break;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0 && !received) throw std::runtime_error("connection closed");
        received = true;
        if (n == 0) {
            parser.put_eof(ec);
            if (ec || !parser.is_done()) throw std::runtime_error("connection closed mid-reply");
            break;
        }
        if (n < 0) throw std::runtime_error("no reply in time");
        buffer.commit(
            boost::asio::buffer_copy(buffer.prepare(static_cast<std::size_t>(n)),
                                     boost::asio::buffer(chunk, static_cast<std::size_t>(n))));
    }
    // Keep what came after this reply for the next read.
    for (auto b : boost::beast::buffers_range(buffer.data())) {
        pending_.append(static_cast<const char*>(b.data()), b.size());
    }
    Response response;
    const auto& message = parser.get();
    response.status = static_cast<int>(message.result_int());
    for (const auto& field : message) {
        response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    response.body = message.body();
    return response;
}

std::string Client::readToEnd() {
    std::string bytes = std::move(pending_);
    pending_.clear();
    for (;;) {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0) return bytes;
        if (n < 0) throw std::runtime_error("connection not closed in time");
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

bool Client::closedWithoutReply(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
}

std::string patternedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

Response roundTrip(int port, const std::string& raw, bool head) {
    Client client(port);
    client.send(raw);
    return client.read(head);
}

std::string get(std::string_view target, std::string_view extra, std::string_view method) {
    std::string raw =
        std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n";
    raw += extra;
    raw += "\r\n";
    return raw;
}

int listenOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopbackAddress(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
    return fd;
}

namespace {

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

// The socket of this process whose own address is the peer of `fd` and whose
// peer is the address of `fd`.
int otherEndOf(int fd) {
    sockaddr_in own{}, peer{};
    socklen_t length = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0) return -1;
    length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return -1;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        const int other = std::atoi(entry->d_name);
        sockaddr_in otherOwn{}, otherPeer{};
        socklen_t ownLength = sizeof otherOwn, peerLength = sizeof otherPeer;
        if (other == fd ||
            ::getsockname(other, reinterpret_cast<sockaddr*>(&otherOwn), &ownLength) != 0 ||
            ::getpeername(other, reinterpret_cast<sockaddr*>(&otherPeer), &peerLength) != 0)
            continue;
        if (otherOwn.sin_family == AF_INET && sameAddress(otherOwn, peer) &&
            sameAddress(otherPeer, own))
            found = other;
    }
    ::closedir(fds);
    return found;
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velandrix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

}  // namespace velandrix::testing
