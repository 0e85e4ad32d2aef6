// A file opened for reading as a C stream, never inherited by a started program.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace velandrix {

using ReadOnlyStream = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Empty when the file cannot be opened.
ReadOnlyStream openReadOnly(const std::string& path);

}  // namespace velandrix
