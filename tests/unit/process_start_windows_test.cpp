// Starting a real program on Windows: the arguments it splits from its command
// line, and no handle of the launcher's, though Windows makes sockets inheritable.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sys/wide_text.hpp"
#include "window/process_start.hpp"

namespace velandrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stand-in browser is built beside the tests.
std::string recorderPath() {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    return utf8Text(
        fs::path(std::wstring(own, length)).replace_filename(L"recorder.exe").wstring());
}

std::string waitForRecord(const fs::path& file) {
    for (int i = 0; i < 1000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A listening socket as Asio makes one: inheritable, since nothing says otherwise.
struct InheritableListener {
    SOCKET socket = INVALID_SOCKET;
    int port = 0;
    InheritableListener() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket, 1);
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ::ntohs(address.sin_port);
    }
    ~InheritableListener() { ::closesocket(socket); }
};

TEST(ProcessStartWindowsTest, StartsWithExactArgumentsAndNoHandleOfTheLaunchers) {
    const fs::path folder =
        fs::temp_directory_path() / (L"Jürgen 田中 " + std::to_wstring(::GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path record = folder / L"record";
    ::_wputenv_s(L"RECORD_FILE", record.c_str());
    const InheritableListener listener;
    DWORD flags = 0;
    ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(listener.socket), &flags));
    ASSERT_NE(flags & HANDLE_FLAG_INHERIT, 0u);
    const std::string socket = std::to_string(static_cast<unsigned long long>(listener.socket)) +
                               " " + std::to_string(listener.port);
    ::_putenv_s("RECORD_SOCKET", socket.c_str());

    const std::string recorder = recorderPath();
    ASSERT_TRUE(startProcess({recorder, "two words", "", "a\"b", "C:\\dir\\", "x y\\", "tab\there",
                              "--app=http://127.0.0.1:8765/Jürgen 田中", "\\\\server\\share"}));
    EXPECT_EQ(waitForRecord(record),
              "arg " + recorder +
                  "\narg two words\narg \narg a\"b\narg C:\\dir\\\narg x y\\\narg tab\there\n"
                  "arg --app=http://127.0.0.1:8765/Jürgen 田中\narg \\\\server\\share\n"
                  "socket not inherited\n");
    ::_putenv_s("RECORD_SOCKET", "");
    fs::remove_all(folder);
}

TEST(ProcessStartWindowsTest, ProgramsThatCannotBeLoadedAreNotStarted) {
    EXPECT_FALSE(startProcess({"C:\\nonexistent\\program.exe"}));
    EXPECT_FALSE(startProcess({""}));
    EXPECT_FALSE(startProcess({}));
}

}  // namespace
}  // namespace velandrix
