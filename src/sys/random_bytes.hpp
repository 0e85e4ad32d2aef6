// Bytes from the system's strong random source.
#pragma once

#include <cstddef>

namespace velandrix {

// Fills `size` bytes; the system's source does not fail.
void fillRandom(unsigned char* bytes, std::size_t size);

}  // namespace velandrix
