// Lexical path operations, written out because std::filesystem's lexical
// functions treat trailing "/", ".." at the root and empty paths differently.
#include "sys/path.hpp"

#include <algorithm>

#include "sys/ascii.hpp"

namespace velandrix::path {

namespace {

bool isSeparatorOrEnd(std::string_view p, std::size_t i) {
    return i == p.size() || p[i] == '/';
}

// Removes the last element of `out`, but never reaches into its first `floor` bytes.
void dropLastElement(std::string& out, std::size_t floor) {
    std::size_t w = out.size() - 1;
    while (w > floor && out[w] != '/') --w;
    out.resize(w);
}

}  // namespace

// Most paths are already clean, and this costs one pass.
bool isClean(std::string_view p) {
    if (p.empty() || (p.size() > 1 && p.back() == '/')) return false;
    std::size_t start = p[0] == '/' ? 1 : 0;
    while (start <= p.size()) {
        const std::size_t end = std::min(p.find('/', start), p.size());
        const auto element = p.substr(start, end - start);
        if ((element.empty() && p != "/") || element == "." || element == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string clean(std::string_view p) {
    if (isClean(p)) return std::string(p);
    if (p.empty()) return ".";
    const bool rooted = p[0] == '/';
    std::string out;
    out.reserve(p.size());
    std::size_t r = 0;
    std::size_t floor = 0;  // ".." never removes what lies before this index
    if (rooted) {
        out.push_back('/');
        r = 1;
        floor = 1;
    }
    while (r < p.size()) {
        if (p[r] == '/') {
            ++r;
        } else if (p[r] == '.' && isSeparatorOrEnd(p, r + 1)) {
            ++r;
        } else if (p[r] == '.' && p[r + 1] == '.' && isSeparatorOrEnd(p, r + 2)) {
            r += 2;
            if (out.size() > floor) {
                dropLastElement(out, floor);
            } else if (!rooted) {
                if (!out.empty()) out.push_back('/');
                out += "..";
                floor = out.size();
            }
        } else {
            if (out.size() != (rooted ? 1u : 0u)) out.push_back('/');
            while (r < p.size() && p[r] != '/') out.push_back(p[r++]);
        }
    }
    return out.empty() ? "." : out;
}

std::string join(std::initializer_list<std::string_view> elements) {
    auto first = std::find_if(elements.begin(), elements.end(),
                              [](std::string_view e) { return !e.empty(); });
    if (first == elements.end()) return {};
    std::string joined;
    for (auto it = first; it != elements.end(); ++it) {
        if (it != first) joined.push_back('/');
        joined += *it;
    }
    return clean(joined);
}

std::string directory(std::string_view p) {
    const auto slash = p.rfind('/');
    return clean(slash == std::string_view::npos ? std::string_view{} : p.substr(0, slash + 1));
}

std::string_view extension(std::string_view p) {
    for (std::size_t i = p.size(); i > 0 && p[i - 1] != '/'; --i) {
        if (p[i - 1] == '.') return p.substr(i - 1);
    }
    return {};
}

std::string_view lastElement(std::string_view p) {
    if (p.empty()) return ".";
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    if (p.empty()) return "/";
    const auto slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

std::size_t windowsRootLength(std::string_view p) {
    if (p.size() >= 3 && isAsciiAlpha(p[0]) && p[1] == ':' && p[2] == '/') return 3;
    if (!p.starts_with("//")) return 0;
    const auto serverEnd = p.find('/', 2);
    if (serverEnd == 2 || serverEnd == std::string_view::npos) return 0;
    const auto shareEnd = std::min(p.find('/', serverEnd + 1), p.size());
    if (shareEnd == serverEnd + 1) return 0;
    return shareEnd == p.size() ? p.size() : shareEnd + 1;
}

std::string cleanBelowWindowsRoot(std::string_view p) {
    const std::size_t rootLength = windowsRootLength(p);
    std::string below = "/";
    below.append(p.substr(rootLength));
    std::string cleaned(p.substr(0, rootLength));
    if (cleaned.back() != '/') cleaned.push_back('/');
    cleaned.append(std::string_view(clean(below)).substr(1));
    return cleaned;
}

}  // namespace velandrix::path
