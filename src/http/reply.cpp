// Reply bodies.
#include "http/reply.hpp"

#include <unistd.h>

#include <algorithm>

namespace velandrix::http {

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
        if (prefix.size() >= limit) break;
        const std::size_t wanted = limit - prefix.size();
        if (const auto* text = std::get_if<std::string>(&piece)) {
            prefix.append(*text, 0, wanted);
            continue;
        }
        const auto& span = std::get<FileSpan>(piece);
        const std::size_t start = prefix.size();
        prefix.resize(start +
                      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, span.length)));
        const ssize_t got = ::pread(file.get(), prefix.data() + start, prefix.size() - start,
                                    static_cast<off_t>(span.offset));
        prefix.resize(start + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        break;
    }
    return prefix;
}

void Reply::setText(std::string text) {
    body.file.reset();
    body.pieces.clear();
    body.pieces.emplace_back(std::move(text));
}

}  // namespace velandrix::http
