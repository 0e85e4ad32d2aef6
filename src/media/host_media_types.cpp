// Reading the host's media-type files. Lines that do not parse are passed over,
// and so are lines longer than the reader keeps, so a broken file never stops a lookup.
#include "media/host_media_types.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "media/lower_case.hpp"
#include "sys/ascii.hpp"
#include "sys/read_only_stream.hpp"

namespace velandrix::media {

namespace {

constexpr std::size_t maxLineLength = 64 * 1024;

bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F &&
           std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

std::string_view takeToken(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && isTokenChar(s[n])) ++n;
    auto token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// A parameter value: a token, or a quoted string whose escapes are undone.
std::optional<std::string> takeValue(std::string_view& s) {
    if (s.empty() || s[0] != '"') {
        auto token = takeToken(s);
        if (token.empty()) return std::nullopt;
        return std::string(token);
    }
    std::string value;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return value;
        }
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value.push_back(s[i]);
    }
    return std::nullopt;
}

std::string formatValue(const std::string& value) {
    if (isToken(value)) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// Calls `onLine` for every line of the file that fits the reader; false when it cannot be opened.
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine) {
    const ReadOnlyStream file = openReadOnly(path);
    if (!file) return false;
    std::string line;
    bool tooLong = false;
    for (int c; (c = std::fgetc(file.get())) != EOF;) {
        if (c != '\n') {
            if (line.size() < maxLineLength)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
            continue;
        }
        if (!tooLong) onLine(line);
        line.clear();
        tooLong = false;
    }
    if (!tooLong && !line.empty()) onLine(line);
    return true;
}

void addGlobLine(MediaTypeTable& table, std::string_view line) {
    const auto first = line.find(':');
    if (first == std::string_view::npos || first == 0 || line[0] == '#') return;
    const auto second = line.find(':', first + 1);
    if (second == std::string_view::npos) return;
    const auto type = line.substr(first + 1, second - first - 1);
    auto glob = line.substr(second + 1);
    glob = glob.substr(0, glob.find(':'));
    if (glob.size() < 3 || !glob.starts_with("*.") ||
        glob.find_first_of("?*[", 1) != std::string_view::npos) {
        return;
    }
    if (auto mediaType = normaliseMediaType(type)) {
        table.addIfAbsent(std::string(glob.substr(1)), std::move(*mediaType));
    }
}

void addMimeTypesLine(MediaTypeTable& table, std::string_view line) {
    line = line.substr(0, line.find('#'));
    auto next = [&line]() {
        while (!line.empty() &&
               (isBlank(line.front()) || line.front() == '\f' || line.front() == '\v'))
            line.remove_prefix(1);
        std::size_t n = 0;
        while (n < line.size() && !isBlank(line[n]) && line[n] != '\f' && line[n] != '\v') ++n;
        auto field = line.substr(0, n);
        line.remove_prefix(n);
        return field;
    };
    const auto type = next();
    if (type.empty()) return;
    const auto mediaType = normaliseMediaType(type);
    if (!mediaType) return;
    for (auto extension = next(); !extension.empty(); extension = next()) {
        std::string dotted(1, '.');
        dotted.append(extension);
        table.replace(std::move(dotted), *mediaType);
    }
}

}  // namespace

MediaTypeTable tableWithHostFiles(const HostMediaTypeFiles& files) {
    MediaTypeTable table;
    for (const auto& path : files.globFiles) {
        if (forEachLine(path, [&table](std::string_view line) { addGlobLine(table, line); })) {
            return table;
        }
    }
    for (const auto& path : files.mimeTypesFiles) {
        forEachLine(path, [&table](std::string_view line) { addMimeTypesLine(table, line); });
    }
    return table;
}

std::optional<std::string> normaliseMediaType(std::string_view text) {
    std::string_view rest = trimBlanks(text);
    const auto type = takeToken(rest);
    if (type.empty() || rest.empty() || rest[0] != '/') return std::nullopt;
    rest.remove_prefix(1);
    const auto subtype = takeToken(rest);
    if (subtype.empty()) return std::nullopt;
    std::map<std::string, std::string> parameters;
    for (rest = trimBlanks(rest); !rest.empty(); rest = trimBlanks(rest)) {
        if (rest[0] != ';') return std::nullopt;
        rest = trimBlanks(rest.substr(1));
        if (rest.empty()) break;  // a trailing ";" is tolerated
        const auto name = takeToken(rest);
        if (name.empty() || rest.empty() || rest[0] != '=') return std::nullopt;
        rest.remove_prefix(1);
        auto value = takeValue(rest);
        if (!value || !parameters.emplace(lowerCase(name), std::move(*value)).second) {
            return std::nullopt;
        }
    }
    std::string normal = lowerCase(type) + "/" + lowerCase(subtype);
    if (normal.starts_with("text/")) parameters.try_emplace("charset", "utf-8");
    for (const auto& [name, value] : parameters) normal += "; " + name + "=" + formatValue(value);
    return normal;
}

}  // namespace velandrix::media
