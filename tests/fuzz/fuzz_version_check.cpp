// The probe's version check: white space around a text never changes the
// verdict, and a match holds the version and nothing else but white space.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/version_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool match = velandrix::isLauncherVersion(text);
    if (velandrix::isLauncherVersion(" \t\u00A0" + text + "\r\n\u3000") != match) std::abort();
    if (match) {
        const auto at = text.find("1.0.1");
        if (at == std::string::npos) std::abort();
        const std::string rest = text.substr(0, at) + text.substr(at + 5);
        if (velandrix::isLauncherVersion(rest) ||
            rest.find_first_of("0123456789.") != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
