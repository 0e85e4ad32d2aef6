// Prints the 8.3 short name that Windows gives a file: the last element of its
// short path, in UTF-8. Status 1 when the path cannot be shortened.
// Usage: short_name.exe <path>
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD length =
        ::GetShortPathNameW(argv[1], shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (length == 0 || length >= shortPath.size()) return 1;
    shortPath.resize(length);
    const std::wstring name = shortPath.substr(shortPath.find_last_of(L'\\') + 1);
    std::string utf8(name.size() * 3, '\0');
    utf8.resize(::WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()),
                                      utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                      nullptr));
    std::printf("%s\n", utf8.c_str());
    return 0;
}
