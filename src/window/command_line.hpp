// One command line from an argument list, as Windows passes a program its
// arguments: the program splits the line itself.
#pragma once

#include <string>
#include <vector>

namespace velandrix {

// The arguments joined by spaces, so that CommandLineToArgvW and the C runtime
// ("Parsing C command-line arguments") give each back whole: an empty argument
// and one holding a space or a tab is put in quotes, a quote is escaped by a
// backslash, and backslashes before a quote, or before the closing quote, are
// doubled. The first argument, the program's path, holds no quote and ends in
// no backslash, so the program-name rule, which has no escapes, reads it the
// same. UTF-8 in and out: only ASCII characters are added.
std::string windowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace velandrix
