// Opened by the wide path; "N" makes the handle not inheritable.
#include "sys/read_only_stream.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

ReadOnlyStream openReadOnly(const std::string& path) {
    return {::_wfopen(wideText(path).c_str(), L"rbN"), &std::fclose};
}

}  // namespace velandrix
