// arc4random on macOS and in glibc since 2.36.
#include <stdlib.h>

#include "sys/random_bytes.hpp"

namespace velandrix {

void fillRandom(unsigned char* bytes, std::size_t size) {
    ::arc4random_buf(bytes, size);
}

}  // namespace velandrix
