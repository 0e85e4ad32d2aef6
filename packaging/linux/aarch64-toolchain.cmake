# Builds for 64-bit Arm Linux (Debian's arm64, RPM's aarch64) on an x86_64
# Debian machine with Debian's cross compiler, against the cross C library in
# /usr/aarch64-linux-gnu. The tests run here under qemu-user, which finds the
# target's dynamic loader and libraries in that same folder.
# Of this machine's headers only Boost's are on the include path: its own C
# library's beside them in /usr/include are x86_64's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-g++)

include(${CMAKE_CURRENT_LIST_DIR}/../boost-headers-only.cmake)

# Programs run here; libraries and headers are the target's, and Boost's.
set(CMAKE_FIND_ROOT_PATH /usr/${CMAKE_LIBRARY_ARCHITECTURE} ${boost_only})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/${CMAKE_LIBRARY_ARCHITECTURE})
