// The sniffer: never empty, and bytes past the 512th change nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/sniffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto type = velandrix::media::sniffMediaType(bytes);
    if (type.empty()) std::abort();
    if (size >= velandrix::media::sniffLength) {
        if (velandrix::media::sniffMediaType(bytes.substr(0, velandrix::media::sniffLength)) !=
                type ||
            velandrix::media::sniffMediaType(bytes + "\x00\x01 trailing") != type) {
            std::abort();
        }
    }
    return 0;
}
