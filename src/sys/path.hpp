// Lexical operations on "/"-separated paths: nothing here touches the disk.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velandrix::path {

// Folds runs of "/", drops "." elements and resolves ".." against the element
// before it; ".." above the root vanishes, ".." above a relative start stays.
std::string clean(std::string_view path);

// True for a path with no empty, "." or ".." element and no trailing "/", which
// clean() returns as it is.
bool isClean(std::string_view path);

// Joins the elements (leading empty ones skipped) with "/" and cleans the result;
// all elements empty gives the empty path.
std::string join(std::initializer_list<std::string_view> elements);

// Everything up to the last "/", cleaned; "." when there is no "/".
std::string directory(std::string_view path);

// The last element, from its last "." on; empty when it has none.
std::string_view extension(std::string_view path);

// The last element once trailing "/" are gone; "/" for a path of slashes only.
std::string_view lastElement(std::string_view path);

// The length of the root that makes a path absolute on Windows: 3 for a drive
// ("C:/"), up to and with the "/" after the share's name for a share
// ("//server/share/", or the whole of "//server/share"); 0 for any other path.
std::size_t windowsRootLength(std::string_view path);

// A path absolute on Windows, cleaned after its root, which stays as it is.
std::string cleanBelowWindowsRoot(std::string_view path);

}  // namespace velandrix::path
