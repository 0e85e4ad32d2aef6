// Windows keeps its media types in the registry, as each extension's Content
// Type, which any installer may write and which is often wrong (.js as
// text/plain): the built-in table stands alone there.
#include "media/host_media_types.hpp"

namespace velandrix::media {

HostMediaTypeFiles hostMediaTypeFiles() {
    return {};
}

}  // namespace velandrix::media
