// HTTP dates: a date that parses formats back to a text that parses to the same time.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = velandrix::http::parseHttpDate({reinterpret_cast<const char*>(data), size});
    if (!parsed) return 0;
    const auto formatted = velandrix::http::formatHttpDate(*parsed);
    if (velandrix::http::parseHttpDate(formatted) != parsed) std::abort();
    return 0;
}
