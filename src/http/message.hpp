// The messages that handlers see: Beast's parsed request header with its target,
// the reply they fill in, and the plain-text error reply. The connection adds
// framing, "Date" and a sniffed "Content-Type" to a reply, and sends it.
#pragma once

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "http/reply_fields.hpp"
#include "http/request_target.hpp"
#include "sys/unique_file.hpp"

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

// Bytes of the reply's open file, sent straight from it.
struct FileSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// File bytes up to this many at a time are read into memory rather than sent
// straight from the file: a file whose status says no more, to learn its true
// length; a span, to join the head in one gathered write; each read of a file
// sent to its end.
inline constexpr std::size_t readIntoMemoryLength = 64 * 1024;

// A body made of text pieces and spans of one open file, in the order they are
// sent. Most bodies are one piece, held without an allocation of its own.
struct Body {
    UniqueFile file;
    boost::container::small_vector<std::variant<std::string, FileSpan>, 1> pieces;
    // After the pieces, the file's bytes from its read position to its end, sent
    // as they are read: their number is not known before the end is met.
    bool toEnd = false;

    // The length, when the body does not go on to the file's end.
    std::uint64_t size() const;
    // The leading text pieces, at most `limit` bytes: what sniffing looks at. Bodies
    // sent from a file always carry their type, so they are never sniffed here.
    std::string textPrefix(std::size_t limit) const;
};

struct Reply {
    unsigned status = 200;
    // Sent in the order the names were first set.
    ReplyFields fields;
    Body body;

    // Makes the body this one text.
    void setText(std::string text);
    // Gives the field of that name this one value, where a field of that name
    // stands already, under its spelling there, at the end otherwise.
    void set(boost::beast::http::field name, std::string_view value) {
        fields.set(to_string(name), value);
    }
    void set(std::string_view name, std::string_view value) { fields.set(name, value); }
};

// What serves one request: reads the request, fills in the reply.
using Handler = std::function<void(const Request&, Reply&)>;

inline constexpr std::string_view notFoundText = "404 page not found";

// Sends `message` and a newline as plain text with `status`; other headers already
// set stay. "nosniff" keeps browsers from reading it as anything else.
void errorReply(Reply& reply, std::string_view message, unsigned status);

}  // namespace velandrix::http
