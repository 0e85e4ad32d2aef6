// The failures that cost only the connection in question: the client gave up
// before it was taken, a signal came in between, or (on Linux) the new
// connection already carries a network error. Every other failure, known
// (running out of descriptors or memory) or not, may pass, and is waited out:
// under Wine running out of handles makes an accept fail as an invalid argument.
#include "http/accept_failures.hpp"

#include <cerrno>

namespace velandrix::http {

namespace {

bool costsOnlyTheConnection(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
#ifdef EHOSTDOWN
        case EHOSTDOWN:
#endif
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
#ifdef ENONET
        case ENONET:
#endif
            return true;
        default:
            return false;
    }
}

}  // namespace

AcceptRetry retryAfter(const boost::system::error_code& failure) {
    const boost::system::error_condition condition = failure.default_error_condition();
    return condition.category() == boost::system::generic_category() &&
                   costsOnlyTheConnection(condition.value())
               ? AcceptRetry::atOnce
               : AcceptRetry::afterPause;
}

}  // namespace velandrix::http
