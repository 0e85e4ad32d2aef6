// The host media-type files, read as a glob file and as a mime.types file:
// whatever they add is a media type in normal form, and the built-in table's
// own types survive a glob file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/host_media_types.hpp"

namespace {

// The bytes as a file that the table builder can open by name.
std::string asFile(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("media-types", 0);
    ::ftruncate(fd, 0);
    ::pwrite(fd, data, size, 0);
    return "/proc/self/fd/" + std::to_string(fd);
}

void checkNormal(const velandrix::media::MediaTypeTable& table, std::string_view extension) {
    const auto type = table.lookup(extension);
    if (!type.empty() && velandrix::media::normaliseMediaType(type) != std::string(type))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = asFile(data, size);
    const auto globs = velandrix::media::tableWithHostFiles({{file}, {}});
    if (globs.lookup(".html") != "text/html; charset=utf-8") std::abort();
    const auto mimeTypes = velandrix::media::tableWithHostFiles({{}, {file}});
    // Extensions the input is likely to name.
    for (std::string_view extension : {".a", ".b", ".js", ".html", ".x", ".1"}) {
        checkNormal(globs, extension);
        checkNormal(mimeTypes, extension);
    }
    const auto normal =
        velandrix::media::normaliseMediaType({reinterpret_cast<const char*>(data), size});
    if (normal && velandrix::media::normaliseMediaType(*normal) != normal) std::abort();
    return 0;
}
