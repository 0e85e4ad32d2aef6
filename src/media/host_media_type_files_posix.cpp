// The shared MIME-info database of freedesktop systems, then the mime.types
// files that Unix web servers keep.
#include "media/host_media_types.hpp"

namespace velandrix::media {

HostMediaTypeFiles hostMediaTypeFiles() {
    return {{"/usr/local/share/mime/globs2", "/usr/share/mime/globs2"},
            {"/etc/mime.types", "/etc/apache2/mime.types", "/etc/apache/mime.types",
             "/etc/httpd/conf/mime.types"}};
}

}  // namespace velandrix::media
