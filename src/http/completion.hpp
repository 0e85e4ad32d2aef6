// The completion token of every awaited operation: the error comes back as a
// value beside the result, never as an exception.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace velandrix {

inline constexpr auto awaitTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace velandrix
