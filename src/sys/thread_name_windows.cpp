// Windows: the thread's description, from Windows 10 1607 on; it is looked up,
// so that older versions start without it.
#include <windows.h>

#include "sys/thread_name.hpp"
#include "sys/wide_text.hpp"

namespace velandrix {

namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

}  // namespace

void nameThisThread(const char* name) {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    const auto found = ::GetProcAddress(kernel, "SetThreadDescription");
    if (found == nullptr) return;
    const auto setDescription = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found));
    setDescription(::GetCurrentThread(), wideText(name).c_str());
}

}  // namespace velandrix
