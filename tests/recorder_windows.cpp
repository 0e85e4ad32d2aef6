// A stand-in for a browser on Windows: writes what it was started with to
// %RECORD_FILE% (UTF-8) and ends. Lines: "arg <argument>" for each argument as
// CommandLineToArgvW splits its command line; then, when %RECORD_SOCKET% names
// "<handle> <port>" of a listening socket of the starting process, "socket
// inherited" if that handle is a socket here bound to that port, else "socket
// not inherited"; then, when %RECORD_DIRECTORY% is set, "directory <working
// directory>". With %RECORD_STAY% set it then stays until it is ended, as a
// browser does.
#include <winsock2.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string utf8(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

std::string arguments() {
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::string record;
    for (int i = 0; i < count; ++i) record += "arg " + utf8(split[i]) + "\n";
    ::LocalFree(split);
    return record;
}

std::string directoryRecord() {
    wchar_t directory[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, directory);
    return "directory " + (length > 0 && length < MAX_PATH ? utf8(directory) : "?") + "\n";
}

std::string socketRecord(const char* described) {
    std::istringstream in(described);
    unsigned long long handle = 0;
    int port = 0;
    in >> handle >> port;
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    sockaddr_in address{};
    int length = sizeof address;
    const bool inherited = ::getsockname(static_cast<SOCKET>(handle),
                                         reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
                           ::ntohs(address.sin_port) == port;
    return inherited ? "socket inherited\n" : "socket not inherited\n";
}

}  // namespace

int main() {
    const wchar_t* file = ::_wgetenv(L"RECORD_FILE");
    if (file == nullptr) return 2;
    std::string record = arguments();
    if (const char* socket = std::getenv("RECORD_SOCKET")) record += socketRecord(socket);
    if (std::getenv("RECORD_DIRECTORY") != nullptr) record += directoryRecord();
    // Written under another name and renamed, so a reader never sees half a record.
    const std::wstring partial = std::wstring(file) + L".partial";
    std::ofstream(partial.c_str(), std::ios::binary) << record;
    if (!::MoveFileExW(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING)) return 1;
    if (std::getenv("RECORD_STAY") != nullptr) ::Sleep(INFINITE);
    return 0;
}
