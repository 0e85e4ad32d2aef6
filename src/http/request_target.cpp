// Request-target parsing and the canonical form of its path.
#include "http/request_target.hpp"

#include <algorithm>

#include "sys/ascii.hpp"
#include "sys/path.hpp"

namespace velandrix::http {

namespace {

// Splits a request target into path and query, and keeps the path both escaped and decoded.
// Parsing strips a scheme and authority, cuts at the first question mark, then decodes; the
// escaped form is rebuilt from the decoded one only when the arriving text holds a character not
// allowed there. The canonical form is computed separately, from the escaped path.
constexpr char hexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUnreservedInPath(char c) {
    // The slash is in this set, so escaping a whole path keeps its separators; the percent sign
    // and question mark are not, so decoded ones are encoded again.
    return isAsciiAlnum(c) || std::string_view("-_.~$&+,/:;=@").find(c) != std::string_view::npos;
}

// Characters that may stand unescaped in an escaped path as it arrives.
bool isAllowedInEscapedPath(char c) {
    return isUnreservedInPath(c) || std::string_view("!'()*[]%").find(c) != std::string_view::npos;
}

// The byte must be unsigned: a negative char shifted right would index before the digit table.
// Byte 0x20 gives %20.
void appendEscaped(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(hexDigits[c >> 4]);
    out.push_back(hexDigits[c & 0x0F]);
}

Result<std::string> percentDecode(std::string_view raw) {
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            decoded.push_back(raw[i]);
            continue;
        }
        // Both digits must lie inside the text: in "/%4" the percent sign is at 1, and 1 + 2
        // reaches the size of 3, so it fails.
        if (i + 2 >= raw.size())
            return failure<std::string>("invalid percent-encoding in the path");
        const int high = hexValue(raw[i + 1]);
        const int low = hexValue(raw[i + 2]);
        if (high < 0 || low < 0)
            return failure<std::string>("invalid percent-encoding in the path");
        // For %2F the digits are 2 and 15, and 2 * 16 + 15 = 47, the slash.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return success(std::move(decoded));
}

std::string escapePath(std::string_view decoded) {
    std::string out;
    out.reserve(decoded.size());
    for (char c : decoded) {
        if (isUnreservedInPath(c))
            out.push_back(c);
        else
            appendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

// The path part of an absolute-form target, or nothing when the target has another form.
bool stripSchemeAndAuthority(std::string_view& target) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (startsWithIgnoringCase(target, scheme)) {
            target.remove_prefix(scheme.size());
            // With no path or query after the authority the search gives npos, which min turns
            // into the remaining length, leaving an empty target.
            target.remove_prefix(std::min(target.find_first_of("/?"), target.size()));
            return true;
        }
    }
    return false;
}

}  // namespace

Result<RequestTarget> parseRequestTarget(std::string_view target) {
    if (target.empty() || (target[0] != '/' && !stripSchemeAndAuthority(target))) {
        return failure<RequestTarget>("malformed request target");
    }
    const auto question = target.find('?');
    const std::string_view raw = target.substr(0, question);
    auto decoded = percentDecode(raw);
    if (!decoded.ok()) return failure<RequestTarget>(decoded.error);
    RequestTarget result;
    // The percent sign passes this test because decoding has already proved that two hex digits
    // follow each one. A raw space fails it, so "/a b" becomes "/a%20b".
    const bool validAsItArrived = std::all_of(raw.begin(), raw.end(), isAllowedInEscapedPath);
    result.escapedPath = validAsItArrived ? std::string(raw) : escapePath(decoded.value);
    result.path = std::move(decoded.value);
    if (question != std::string_view::npos) result.query = target.substr(question + 1);
    return success(std::move(result));
}

std::string canonicalPath(std::string_view escapedPath) {
    if (escapedPath.empty()) return "/";
    std::string rooted;
    if (escapedPath[0] != '/') rooted.push_back('/');
    rooted.append(escapedPath);
    std::string canonical = path::clean(rooted);
    // The root is left out because a second slash would make it "//".
    if (escapedPath.back() == '/' && canonical != "/") canonical.push_back('/');
    return canonical;
}

std::string escapeNonAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes above 127 are negative, and without the cast none would pass
        // this test.
        if (static_cast<unsigned char>(c) > 127)
            appendEscaped(out, static_cast<unsigned char>(c));
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace velandrix::http
