// Quoting by the rules that the C runtime and CommandLineToArgvW split by:
// 2n backslashes before a quote give n and end or start a quoted part, 2n+1
// give n and a literal quote, and backslashes before anything else are literal.
#include "window/command_line.hpp"

namespace velandrix {

namespace {

bool needsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
}

void appendArgument(std::string& line, const std::string& argument) {
    const bool quoted = needsQuotes(argument);
    if (quoted) line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote every backslash is doubled and one more escapes the quote.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        line += c;
        backslashes = 0;
    }
    // Before the closing quote backslashes are doubled; elsewhere they stay literal.
    line.append(quoted ? 2 * backslashes : backslashes, '\\');
    if (quoted) line += '"';
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (&argument != &arguments.front()) line += ' ';
        appendArgument(line, argument);
    }
    return line;
}

}  // namespace velandrix
