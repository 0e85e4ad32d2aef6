// A reply as handlers build it; the connection adds framing, "Date" and a sniffed
// "Content-Type", and sends it.
#pragma once

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/fields.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sys/unique_fd.hpp"

namespace velandrix::http {

// Bytes of the reply's open file, sent straight from it.
struct FileSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A body made of text pieces and spans of one open file, in the order they are sent.
struct Body {
    UniqueFd file;
    std::vector<std::variant<std::string, FileSpan>> pieces;

    std::uint64_t size() const;
    // The leading text pieces, at most `limit` bytes: what sniffing looks at. Bodies
    // sent from a file always carry their type, so they are never sniffed here.
    std::string textPrefix(std::size_t limit) const;
};

struct Reply {
    unsigned status = 200;
    // Sent in the order the names were first set.
    boost::beast::http::fields fields;
    Body body;
    // No true reply can be given (a length that cannot be learnt): the connection
    // is closed instead, without a reply.
    bool closeConnection = false;

    // Makes the body this one text.
    void setText(std::string text);
    // Gives the field of that name this one value, where a field of that name
    // stands already, at the end otherwise; Beast's own set() would move it to the end.
    void set(boost::beast::http::field name, std::string_view value);
    void set(std::string_view name, std::string_view value);
};

}  // namespace velandrix::http
