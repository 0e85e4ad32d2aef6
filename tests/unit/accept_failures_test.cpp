// How the accept loop goes on after each kind of failure: only the failures
// that cost the one connection are passed over at once, and none ends serving.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <cerrno>

#include "http/accept_failures.hpp"

namespace velandrix::http {
namespace {

using boost::system::error_code;

error_code posix(int error) {
    return {error, boost::system::generic_category()};
}

TEST(AcceptFailuresTest, OnlyALostConnectionIsPassedOverAtOnce) {
    struct Case {
        error_code failure;
        AcceptRetry expected;
    };
    const Case cases[] = {
        // The client gave up, a signal came in between, the connection's own network failed.
        {posix(ECONNABORTED), AcceptRetry::atOnce},
        {posix(EINTR), AcceptRetry::atOnce},
        {posix(EAGAIN), AcceptRetry::atOnce},
        {posix(EPROTO), AcceptRetry::atOnce},
        {posix(ENETUNREACH), AcceptRetry::atOnce},
        {make_error_code(boost::system::errc::connection_aborted), AcceptRetry::atOnce},
        // Out of descriptors or memory.
        {posix(EMFILE), AcceptRetry::afterPause},
        {posix(ENFILE), AcceptRetry::afterPause},
        {posix(ENOBUFS), AcceptRetry::afterPause},
        {posix(ENOMEM), AcceptRetry::afterPause},
        // Failures nobody foresaw: Wine's out of handles, an unlisted Winsock error.
        {posix(EINVAL), AcceptRetry::afterPause},
        {posix(EIO), AcceptRetry::afterPause},
        {posix(EBADF), AcceptRetry::afterPause},
        // A failed wait on the listener, in Asio's own category.
        {boost::asio::error::operation_aborted, AcceptRetry::afterPause},
        {boost::asio::error::bad_descriptor, AcceptRetry::afterPause},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retryAfter(c.failure), c.expected) << c.failure.message();
    }
}

// A number that means a passing failure among POSIX errors means something else
// in another category, such as Windows' own codes (4 is EINTR, and on Windows
// ERROR_TOO_MANY_OPEN_FILES).
TEST(AcceptFailuresTest, ANumberCountsOnlyInItsOwnCategory) {
    const error_code fromHttp = boost::asio::error::make_error_code(boost::asio::error::eof);
    EXPECT_EQ(retryAfter(fromHttp), AcceptRetry::afterPause);
}

}  // namespace
}  // namespace velandrix::http
