// The sniffer: never empty, and bytes past the 512th change nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/sniffer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto type = velandrix::http::sniffMediaType(bytes);
    if (type.empty()) std::abort();
    if (size >= velandrix::http::sniffLength) {
        if (velandrix::http::sniffMediaType(bytes.substr(0, velandrix::http::sniffLength)) !=
                type ||
            velandrix::http::sniffMediaType(bytes + "\x00\x01 trailing") != type) {
            std::abort();
        }
    }
    return 0;
}
