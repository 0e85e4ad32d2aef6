// A notice that cannot be shown is dropped: it is already on standard error.
#include "window/desktop_notice.hpp"

namespace velandrix {

void showOnDesktop(Notice notice, const std::string& headline, const std::string& detail,
                   const WindowPlatform& platform, const WindowSystem& system) {
    if (!system.desktopNotices) return;
    if (platform.noticeArguments == nullptr) return system.showNotice(notice, headline, detail);
    system.start(platform.noticeArguments(notice, headline, detail));
}

}  // namespace velandrix
