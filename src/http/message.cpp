// Reply bodies and fields, and the error reply.
#include "http/message.hpp"

#include <string>

namespace velandrix::http {

// Measures reply bodies, samples their leading text and replaces them with plain text, which is
// how an error reply gets its body. The size adds up text and span lengths without touching the
// file.
std::uint64_t Body::size() const {
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
        total += std::holds_alternative<std::string>(piece) ? std::get<std::string>(piece).size()
                                                            : std::get<FileSpan>(piece).length;
    }
    return total;
}

std::string Body::textPrefix(std::size_t limit) const {
    std::string prefix;
    for (const auto& piece : pieces) {
        const auto* text = std::get_if<std::string>(&piece);
        // The first file span ends the prefix, even if more text follows it.
        if (text == nullptr || prefix.size() >= limit) break;
        prefix.append(*text, 0, limit - prefix.size());
    }
    return prefix;
}

void Reply::setText(std::string text) {
    body.file.reset();
    // Left set, this would still call for file bytes after the text.
    body.toEnd = false;
    body.pieces.clear();
    body.pieces.emplace_back(std::move(text));
}

void errorReply(Reply& reply, std::string_view message, unsigned status) {
    // A length set earlier would belong to the body being replaced.
    reply.fields.erase(boost::beast::http::field::content_length);
    reply.set(boost::beast::http::field::content_type, "text/plain; charset=utf-8");
    reply.set("X-Content-Type-Options", "nosniff");
    reply.status = status;
    reply.setText(std::string(message) + "\n");
}

}  // namespace velandrix::http
