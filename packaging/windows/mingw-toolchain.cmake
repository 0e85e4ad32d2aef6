# Builds for 64-bit Windows on Linux with Debian's mingw-w64 (GCC with the
# POSIX threading model, which C++ threads need). The C++ runtime, libgcc and
# winpthread are linked in, so the executable needs only Windows' own DLLs.
# Of this machine's headers only Boost's are on the include path: glibc's
# beside them in /usr/include would take the place of mingw-w64's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
set(CMAKE_AR ${mingw_prefix}-gcc-ar-posix)
set(CMAKE_RANLIB ${mingw_prefix}-gcc-ranlib-posix)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

include(${CMAKE_CURRENT_LIST_DIR}/../boost-headers-only.cmake)

# Programs run here; libraries and headers are mingw-w64's, and Boost's.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix} ${boost_only})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under Wine, through the emulator the test list names; they are
# listed when ctest runs them, so the build itself never starts Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
