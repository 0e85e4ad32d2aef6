// Windows command lines that give the program each argument back whole.
#include "window/command_line.hpp"

#include <gtest/gtest.h>

namespace velandrix {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, EachArgumentIsQuotedAndEscapedByTheSplittingRules) {
    const std::pair<Arguments, std::string> cases[] = {
        {{"C:/Users/Jürgen 田中/Velandrix/bin/Velandrix.exe"},
         R"("C:/Users/Jürgen 田中/Velandrix/bin/Velandrix.exe")"},
        {{"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
          "--app=http://127.0.0.1:8765/start.html", "--no-first-run"},
         R"("C:\Program Files\Google\Chrome\Application\chrome.exe" )"
         R"(--app=http://127.0.0.1:8765/start.html --no-first-run)"},
        {{"prog", "", "a b", "c"}, R"(prog "" "a b" c)"},
        {{"prog", "a\tb", "\t"}, "prog \"a\tb\" \"\t\""},
        {{"prog", "Jürgen 田中"}, R"(prog "Jürgen 田中")"},
        // Backslashes are literal unless a quote follows them.
        {{"prog", "\\\\server\\share\\x"}, R"(prog \\server\share\x)"},
        {{"prog", "C:\\dir\\"}, R"(prog C:\dir\)"},
        {{"prog", "C:\\my dir\\"}, R"(prog "C:\my dir\\")"},
        {{"prog", "x y\\\\"}, R"(prog "x y\\\\")"},
        // Quotes inside an argument, with and without backslashes before them.
        {{"prog", "a\"b"}, R"(prog a\"b)"},
        {{"prog", "a\\\"b"}, R"(prog a\\\"b)"},
        {{"prog", "say \"hi\""}, R"(prog "say \"hi\"")"},
        {{"prog", "\""}, R"(prog \")"},
        {{"prog", "\\\" \\"}, R"(prog "\\\" \\")"},
        {{}, ""},
    };
    for (const auto& [arguments, line] : cases)
        EXPECT_EQ(windowsCommandLine(arguments), line) << line;
}

}  // namespace
}  // namespace velandrix
