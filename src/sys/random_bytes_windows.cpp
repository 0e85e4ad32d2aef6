// The system's preferred generator through BCryptGenRandom, which needs no
// algorithm handle of its own.
#include <windows.h>
// After windows.h, which bcrypt.h needs.
#include <bcrypt.h>

#include <algorithm>

#include "sys/random_bytes.hpp"

namespace velandrix {

void fillRandom(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 20));
        ::BCryptGenRandom(nullptr, bytes, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        bytes += part;
        size -= part;
    }
}

}  // namespace velandrix
