// Conditional and range replies over the wire, on a file of 1000 known bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "launcher_process.hpp"
#include "served_root_test.hpp"

namespace velandrix::testing {
namespace {

const std::string thousand = [] {
    std::string s(1000, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}();

class ContentReplyTest : public ServedRootTest {
  protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        dir->write("root/start.html", "start");
        dir->write("root/data.txt", thousand);
        dir->write("root/empty.txt", "");
        dir->write("root/epoch.txt", "old");
        const auto setTime = [](const std::filesystem::path& file, time_t seconds) {
            const timespec times[2] = {{seconds, 0}, {seconds, 0}};
            ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        };
        setTime(dir->path() / "root/epoch.txt", 0);
        // Past the year 9999: ext4 cannot keep such a time, tmpfs can.
        far = "/dev/shm/velandrix-far-" + std::to_string(::getpid()) + ".txt";
        std::ofstream(far) << "old";
        setTime(far, 253402300800);
        std::filesystem::create_symlink(far, dir->path() / "root/far.txt");
        serveRoot();
        lastModified = roundTrip(port, get("/data.txt")).header("Last-Modified");
    }
    static void TearDownTestSuite() {
        ServedRootTest::TearDownTestSuite();
        std::filesystem::remove(far);
    }
    static Response fetch(std::string_view extra, std::string_view target = "/data.txt",
                          std::string_view method = "GET") {
        return roundTrip(port, get(target, extra, method), method == "HEAD");
    }

    static inline std::string far;
    static inline std::string lastModified;
};

TEST_F(ContentReplyTest, SingleRanges) {
    const std::tuple<std::string, std::string, std::size_t, std::size_t> cases[] = {
        {"bytes=0-99", "bytes 0-99/1000", 0, 100},
        {"bytes=-100", "bytes 900-999/1000", 900, 100},
        {"bytes=990-2000", "bytes 990-999/1000", 990, 10},
        {"bytes=1000-,5-5", "bytes 5-5/1000", 5, 1},
    };
    for (const auto& [range, contentRange, start, length] : cases) {
        const auto r = fetch("Range: " + range + "\r\n");
        EXPECT_EQ(r.status, 206) << range;
        EXPECT_EQ(r.header("Content-Range"), contentRange);
        EXPECT_EQ(r.header("Content-Length"), std::to_string(length));
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.header("Cache-Control"), "no-store");
        EXPECT_EQ(r.body, thousand.substr(start, length));
    }
}

TEST_F(ContentReplyTest, UnsatisfiableRanges) {
    const auto none = fetch("Range: bytes=1000-\r\n");
    EXPECT_EQ(none.status, 416);
    EXPECT_EQ(none.body, "invalid range: failed to overlap\n");
    EXPECT_EQ(none.header("Content-Range"), "bytes */1000");
    const auto bad = fetch("Range: bytes=5-3\r\n");
    EXPECT_EQ(bad.status, 416);
    EXPECT_EQ(bad.body, "invalid range\n");
    EXPECT_FALSE(bad.has("Content-Range"));
    for (const auto& r : {none, bad}) {
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
        EXPECT_FALSE(r.has("Cache-Control"));
        EXPECT_FALSE(r.has("Last-Modified"));
    }
    // Empty content has nothing to overlap and is sent whole.
    EXPECT_EQ(fetch("Range: bytes=0-5\r\n", "/empty.txt").status, 200);
}

TEST_F(ContentReplyTest, TooManyPartsGiveTheWholeFile) {
    std::string range = "Range: bytes=0-0";
    for (int i = 1; i < 201; ++i) range += ",1-1";
    const auto r = fetch(range + "\r\n");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, thousand);
}

TEST_F(ContentReplyTest, SeveralRangesMakeAMultipartBody) {
    const auto r = fetch("Range: bytes=20-29,0-9\r\n");
    ASSERT_EQ(r.status, 206);
    std::smatch m;
    const std::string type = r.header("Content-Type");
    ASSERT_TRUE(
        std::regex_match(type, m, std::regex("multipart/byteranges; boundary=([0-9a-f]{60})")))
        << type;
    const std::string b = m[1];
    const std::string expected =
        "--" + b +
        "\r\nContent-Range: bytes 20-29/1000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
        thousand.substr(20, 10) + "\r\n--" + b +
        "\r\nContent-Range: bytes 0-9/1000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
        thousand.substr(0, 10) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(expected.size()));
    // Every reply draws a fresh boundary.
    EXPECT_NE(fetch("Range: bytes=20-29,0-9\r\n").header("Content-Type"), type);
}

TEST_F(ContentReplyTest, HeadWithRangeHasTheHeadersOfGet) {
    const auto g = fetch("Range: bytes=0-99\r\n");
    const auto h = fetch("Range: bytes=0-99\r\n", "/data.txt", "HEAD");
    EXPECT_EQ(h.status, 206);
    EXPECT_EQ(h.body, "");
    for (const char* name : {"Content-Range", "Content-Length", "Content-Type", "Last-Modified"}) {
        EXPECT_EQ(h.header(name), g.header(name)) << name;
    }
}

TEST_F(ContentReplyTest, ConditionalRequests) {
    const auto notModified = fetch("If-Modified-Since: " + lastModified + "\r\n");
    EXPECT_EQ(notModified.status, 304);
    EXPECT_EQ(notModified.header("Cache-Control"), "no-store");
    EXPECT_EQ(notModified.header("Last-Modified"), lastModified);
    EXPECT_FALSE(notModified.has("Content-Type"));
    EXPECT_FALSE(notModified.has("Content-Length"));
    EXPECT_EQ(notModified.body, "");

    EXPECT_EQ(fetch("If-None-Match: *\r\n").status, 304);

    const auto failed = fetch("If-Match: \"abc\"\r\n");
    EXPECT_EQ(failed.status, 412);
    EXPECT_EQ(failed.body, "");
    EXPECT_EQ(failed.header("Cache-Control"), "no-store");
    EXPECT_EQ(failed.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(failed.header("Last-Modified"), lastModified);
}

TEST_F(ContentReplyTest, OneSecondEarlierIsModified) {
    // Last-Modified minus one second, written in the same form.
    std::tm tm{};
    ::strptime(lastModified.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    const std::time_t earlier = ::timegm(&tm) - 1;
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&earlier));
    EXPECT_EQ(fetch(std::string("If-Modified-Since: ") + text + "\r\n").status, 200);
}

TEST_F(ContentReplyTest, IfRange) {
    EXPECT_EQ(fetch("Range: bytes=0-9\r\nIf-Range: " + lastModified + "\r\n").status, 206);
    EXPECT_EQ(fetch("Range: bytes=0-9\r\nIf-Range: \"tag\"\r\n").status, 200);
    EXPECT_EQ(fetch("Range: bytes=0-9\r\nIf-Range: Mon, 01 Jan 2001 00:00:00 GMT\r\n").status, 200);
}

// The epoch, and a time no HTTP date can name, mean the time is unknown.
TEST_F(ContentReplyTest, UnknownModificationTimes) {
    std::vector<std::string> files = {"/epoch.txt"};
    struct stat status {};
    if (::stat(far.c_str(), &status) == 0 && status.st_mtime > 253402300799) {
        files.push_back("/far.txt");
    }
    for (const auto& file : files) {
        const auto r = fetch("If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT\r\n", file);
        EXPECT_EQ(r.status, 200) << file;
        EXPECT_FALSE(r.has("Last-Modified")) << file;
        EXPECT_EQ(r.body, "old") << file;
    }
}

// A field set again keeps the place its name first took, so the header order
// stays that of the first setting whatever later steps change.
TEST_F(ContentReplyTest, FieldsGoOutInTheOrderTheirNamesWereFirstSet) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"",
         {"cache-control", "content-type", "last-modified", "accept-ranges", "date",
          "content-length"}},
        {"Range: bytes=20-29,0-9\r\n",
         {"cache-control", "content-type", "last-modified", "accept-ranges", "date",
          "content-length"}},
        {"Range: bytes=2000-\r\n",
         {"content-type", "content-range", "x-content-type-options", "date", "content-length"}},
    };
    for (const auto& [extra, names] : cases) EXPECT_EQ(fetch(extra).names(), names) << extra;
}

}  // namespace
}  // namespace velandrix::testing
