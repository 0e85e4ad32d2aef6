// A request as handlers see it: Beast's parsed header and the parsed target,
// valid while the handler runs.
#pragma once

#include <boost/beast/http/message.hpp>

#include "http/request_target.hpp"

namespace velandrix::http {

using RequestHeader = boost::beast::http::request_header<>;

struct Request {
    // Method, version and fields as they arrived. Beast reads the method
    // case-sensitively, so "get" is an unknown method; looking a field up by name
    // finds the first field of that name.
    const RequestHeader& header;
    RequestTarget target;

    bool isGetOrHead() const {
        return header.method() == boost::beast::http::verb::get ||
               header.method() == boost::beast::http::verb::head;
    }
};

}  // namespace velandrix::http
