// The static file handler over the wire: methods, paths, containment, directories,
// links and media types.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "launcher_process.hpp"
#include "served_root_test.hpp"

namespace velandrix::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

class FileHandlerTest : public ServedRootTest {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        dir->write("secret.txt", "outside the root");
        dir->write("root/start.html", "<!DOCTYPE html><title>start</title>");
        dir->write("root/app.js", "console.log(1);\n");
        dir->write("root/js/app.js", "nested();\n");
        dir->write("root/docs/index.html", "<p>docs</p>");
        dir->write("root/notes.d/index.html", "words, not markup");
        dir->write("root/notes", "plain words\n");
        dir->write("root/picture", png);
        dir->write("root/blob", std::string("\x01\x02\x03", 3));
        dir->write("root/empty.txt", "");
        dir->write("root/index.html", "never served for /");
        dir->write("root/Start.HTML", "upper case name");
        fs::create_directories(dir->path() / "root/empty");
        fs::create_directories(dir->path() / "root/odd/index.html");
        fs::create_symlink(dir->path() / "secret.txt", dir->path() / "root/linked.txt");
        fs::create_symlink(dir->path() / "gone", dir->path() / "root/dangling.txt");
        ::mkfifo((dir->path() / "root/pipe").c_str(), 0644);
        // Opens, but every read fails: the launcher's own memory, whose first page is unmapped.
        fs::create_symlink("/proc/self/mem", dir->path() / "root/unreadable");
        serveRoot();
    }
    static Response fetch(std::string_view target, std::string_view method = "GET") {
        return roundTrip(port, get(target, "", method), method == "HEAD");
    }
};

TEST_F(FileHandlerTest, RootServesStartPageWithFileHeaders) {
    const auto r = fetch("/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<!DOCTYPE html><title>start</title>");
    EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_TRUE(r.has("Last-Modified"));
    EXPECT_TRUE(r.has("Date"));
    EXPECT_FALSE(r.has("ETag"));
}

TEST_F(FileHandlerTest, HeadHasTheHeadersOfGetAndNoBody) {
    const auto g = fetch("/app.js");
    const auto h = fetch("/app.js", "HEAD");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body, "");
    for (const char* name :
         {"Content-Type", "Content-Length", "Cache-Control", "Last-Modified", "Accept-Ranges"}) {
        EXPECT_EQ(h.header(name), g.header(name)) << name;
    }
    EXPECT_EQ(g.header("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(FileHandlerTest, ErrorReplies) {
    struct Case {
        std::string method, target;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"POST", "/start.html", 405, "Method not allowed\n"},
        {"get", "/start.html", 405, "Method not allowed\n"},
        {"DELETE", "/missing", 405, "Method not allowed\n"},
        {"GET", "/%2e%2e/x", 403, "Forbidden\n"},
        {"GET", "/%2e", 403, "Forbidden\n"},
        {"GET", "/..%2f..%2fsecret.txt", 403, "Forbidden\n"},
        {"GET", "/%2e%2e%2fsecret.txt", 403, "Forbidden\n"},
        {"GET", "/missing.html", 404, "404 page not found\n"},
        {"GET", "/empty", 404, "404 page not found\n"},
        {"GET", "/odd/", 404, "404 page not found\n"},
        {"GET", "/dangling.txt", 404, "404 page not found\n"},
        {"GET", "/start.html%00.png", 404, "404 page not found\n"},
        {"GET", "/pipe", 404, "404 page not found\n"},
        {"GET", "/unreadable", 404, "404 page not found\n"},
        {"GET", "/__velandrix_version/", 404, "404 page not found\n"},
    };
    for (const auto& c : cases) {
        const auto r = fetch(c.target, c.method);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
        EXPECT_EQ(r.body, c.body) << c.method << " " << c.target;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
        EXPECT_FALSE(r.has("Cache-Control"));
        EXPECT_FALSE(r.has("Allow"));
    }
}

TEST_F(FileHandlerTest, NonCanonicalPathsRedirect) {
    const std::pair<std::string, std::string> cases[] = {
        {"/js//app.js", "/js/app.js"},
        {"/a/./b.css?v=2", "/a/b.css?v=2"},
        {"/x/../start.html", "/start.html"},
        {"//__velandrix_ping", "/__velandrix_ping"},
    };
    for (const auto& [target, location] : cases) {
        const auto r = fetch(target);
        EXPECT_EQ(r.status, 307) << target;
        EXPECT_EQ(r.header("Location"), location) << target;
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(r.body, "<a href=\"" + location + "\">Temporary Redirect</a>.\n");
    }
    const auto post = fetch("/js//app.js", "POST");
    EXPECT_EQ(post.status, 307);
    EXPECT_FALSE(post.has("Content-Type"));
    EXPECT_EQ(post.body, "");
}

TEST_F(FileHandlerTest, DirectoriesServeTheirIndexWithoutRedirect) {
    for (std::string target : {"/docs", "/docs/"}) {
        const auto r = fetch(target);
        EXPECT_EQ(r.status, 200) << target;
        EXPECT_EQ(r.body, "<p>docs</p>");
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
    }
    EXPECT_EQ(fetch("/start.html/").body, "<!DOCTYPE html><title>start</title>");
    // The index is typed by its own name, not by the directory's or by its content.
    EXPECT_EQ(fetch("/notes.d").header("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(FileHandlerTest, MediaTypes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/notes", "text/plain; charset=utf-8"},
        {"/picture", "image/png"},
        {"/blob", "application/octet-stream"},
        {"/Start.HTML", "text/html; charset=utf-8"},
        {"/js/app.js", "text/javascript; charset=utf-8"},
    };
    for (const auto& [target, type] : cases) {
        EXPECT_EQ(fetch(target).header("Content-Type"), type) << target;
    }
}

TEST_F(FileHandlerTest, LinksInsideTheRootAreFollowed) {
    const auto r = fetch("/linked.txt");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "outside the root");
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A process whose memory map is long and does not change: it inherits this
// process's mappings and thousands more, then only waits.
class ProcessWithManyMappings {
  public:
    explicit ProcessWithManyMappings(std::size_t mappings) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        auto* pages = static_cast<char*>(
            ::mmap(nullptr, mappings * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (pages == MAP_FAILED) throw std::runtime_error("mmap");
        // Neighbours of unlike protection are never merged into one mapping.
        for (std::size_t i = 1; i < mappings; i += 2) ::mprotect(pages + i * page, page, PROT_NONE);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;) ::pause();
        }
        ::munmap(pages, mappings * page);
    }
    ~ProcessWithManyMappings() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    fs::path maps() const { return "/proc/" + std::to_string(pid_) + "/maps"; }

  private:
    pid_t pid_;
};

// Files of /proc say they are empty and are not; their bytes are read, up to
// 1 MiB, to learn the length, short ones and long ones alike.
TEST_F(FileHandlerTest, FilesWhoseStatusSaysEmptyAreServedWhole) {
    const ProcessWithManyMappings mapped(18000);
    // More than the 64 KiB up to which a status is doubted, no more than the 1 MiB
    // read to learn a length.
    const std::size_t mapsLength = contentOf(mapped.maps()).size();
    ASSERT_GT(mapsLength, 64 * 1024);
    ASSERT_LE(mapsLength, 1024 * 1024);
    const std::pair<std::string, fs::path> files[] = {{"version.txt", "/proc/version"},
                                                      {"maps.txt", mapped.maps()}};
    for (const auto& [name, file] : files) {
        fs::create_symlink(file, dir->path() / "root" / name);
        const std::string content = contentOf(file);
        ASSERT_FALSE(content.empty()) << name;
        const auto r = fetch("/" + name);
        EXPECT_EQ(r.status, 200) << name;
        EXPECT_TRUE(r.body == content) << name;
        EXPECT_EQ(r.header("Content-Length"), std::to_string(content.size())) << name;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << name;
        EXPECT_EQ(fetch("/" + name, "HEAD").header("Content-Length"),
                  std::to_string(content.size()))
            << name;
        const auto range = roundTrip(port, get("/" + name, "Range: bytes=0-4,-2\r\n"));
        EXPECT_EQ(range.status, 206) << name;
        EXPECT_NE(range.body.find(content.substr(0, 5)), std::string::npos) << name;
        EXPECT_NE(range.body.find(content.substr(content.size() - 2)), std::string::npos) << name;
    }
    EXPECT_EQ(fetch("/empty.txt").header("Content-Length"), "0");
}

// A file whose status says more than it holds (sysfs: a page for a few bytes)
// is served with what it holds.
TEST_F(FileHandlerTest, FilesWhoseStatusSaysMoreThanTheyHoldAreServedWithTheirContent) {
    const fs::path overstated = "/sys/devices/system/cpu/online";
    struct stat status {};
    const std::string content = contentOf(overstated);
    if (::stat(overstated.c_str(), &status) != 0 ||
        static_cast<std::size_t>(status.st_size) <= content.size()) {
        GTEST_SKIP() << "no file whose status overstates its length";
    }
    fs::create_symlink(overstated, dir->path() / "root/online.txt");
    const auto r = fetch("/online.txt");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, content);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(content.size()));
}

// Beyond what is read to learn a length, the content goes out as it is read:
// chunked to an HTTP/1.1 client, which keeps its connection, and up to the
// closing of the connection to an HTTP/1.0 one. No range of it can be named.
TEST_F(FileHandlerTest, FilesLongerThanTheirStatusSaysAreServedWholeAsTheyAreRead) {
    if (contentOf("/proc/kallsyms").size() <= 1024 * 1024) GTEST_SKIP() << "no long /proc file";
    fs::create_symlink("/proc/kallsyms", dir->path() / "root/symbols.txt");
    Client client(port);
    client.send(get("/symbols.txt") + get("/symbols.txt", "Range: bytes=0-9\r\n") +
                get("/symbols.txt", "", "HEAD") + get("/app.js"));
    for (int i = 0; i < 3; ++i) {
        const auto r = client.read(i == 2);
        EXPECT_EQ(r.status, 200) << i;
        EXPECT_EQ(r.header("Transfer-Encoding"), "chunked") << i;
        EXPECT_FALSE(r.has("Content-Length")) << i;
        EXPECT_FALSE(r.has("Content-Range")) << i;
        if (i < 2) {
            EXPECT_TRUE(r.body == contentOf("/proc/kallsyms")) << i;
        }
    }
    EXPECT_EQ(client.read().body, "console.log(1);\n");

    // HTTP/1.0 knows no chunks: the body ends with the connection, even one
    // that the client asked to keep, and even while the client holds back a
    // body it announced: that connection is not reused, so its end does not wait
    // for the body. The client gives up long before the read-header limit.
    for (const std::string_view extra :
         {"", "Connection: keep-alive\r\n", "Connection: keep-alive\r\nContent-Length: 3\r\n"}) {
        Client http10(port, 4s);
        http10.send("GET /symbols.txt HTTP/1.0\r\n" + std::string(extra) + "\r\n");
        try {
            const std::string raw = http10.readToEnd();
            const std::size_t bodyStart = raw.find("\r\n\r\n") + 4;
            const std::string head = raw.substr(0, bodyStart);
            EXPECT_TRUE(raw.starts_with("HTTP/1.1 200 OK\r\n")) << extra;
            EXPECT_EQ(head.find("Content-Length"), std::string::npos) << extra;
            EXPECT_NE(head.find("\r\nConnection: close\r\n"), std::string::npos) << extra;
            EXPECT_TRUE(raw.substr(bodyStart) == contentOf("/proc/kallsyms")) << extra;
        } catch (const std::exception& e) {
            ADD_FAILURE() << extra << ": " << e.what();
        }
    }

    // A reply without a body needs no end of the connection to end it.
    Client head10(port);
    head10.send("HEAD /symbols.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n" +
                std::string("GET /app.js HTTP/1.0\r\n\r\n"));
    const auto head = head10.read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Connection"), "keep-alive");
    EXPECT_FALSE(head.has("Content-Length"));
    EXPECT_EQ(head10.read().body, "console.log(1);\n");
}

TEST_F(FileHandlerTest, ChangedFilesAreServedChanged) {
    dir->write("root/changing.txt", "first");
    EXPECT_EQ(fetch("/changing.txt").body, "first");
    dir->write("root/changing.txt", "second version");
    EXPECT_EQ(fetch("/changing.txt").body, "second version");
}

TEST_F(FileHandlerTest, LargeFilesArriveWhole) {
    const std::string big = patternedBytes(3 * 1024 * 1024 + 17);
    dir->write("root/big.bin", big);
    const auto r = fetch("/big.bin");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(big.size()));
    EXPECT_TRUE(r.body == big);
}

}  // namespace
}  // namespace velandrix::testing
