// Reply bodies.
#include "http/reply.hpp"

namespace velandrix::http {

// Measures, samples and replaces a body made of text and file spans. The size adds each text's own
// bytes to each span's stated length, so no file is read to learn it.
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
        // A file span ends the prefix even when text follows it. Stopping at the limit also keeps
        // the subtraction below from wrapping around.
        if (text == nullptr || prefix.size() >= limit) break;
        prefix.append(*text, 0, limit - prefix.size());
    }
    return prefix;
}

void Reply::setText(std::string text) {
    body.file.reset();
    body.pieces.clear();
    body.pieces.emplace_back(std::move(text));
}

}  // namespace velandrix::http
