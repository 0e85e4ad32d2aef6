# Builds for macOS on Linux with Zig's C and C++ compiler (clang with its own
# libc++, Apple's C headers and the system's library stubs; its linker signs
# arm64 executables ad hoc). VELANDRIX_ZIG names the zig executable and
# CMAKE_OSX_ARCHITECTURES the one architecture to build, arm64 or x86_64.
# Of this machine's headers only Boost's are on the include path.
set(CMAKE_SYSTEM_NAME Darwin)
# Darwin 21 is macOS 12, the oldest the launcher runs on.
set(CMAKE_SYSTEM_VERSION 21)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELANDRIX_ZIG)

if(NOT VELANDRIX_ZIG)
  message(FATAL_ERROR "VELANDRIX_ZIG must name the zig executable (scripts/fetch-zig prints it)")
endif()
if(CMAKE_OSX_ARCHITECTURES STREQUAL "arm64")
  set(zig_target aarch64-macos.12.0)
elseif(CMAKE_OSX_ARCHITECTURES STREQUAL "x86_64")
  set(zig_target x86_64-macos.12.0)
else()
  message(FATAL_ERROR "CMAKE_OSX_ARCHITECTURES must be arm64 or x86_64, not '${CMAKE_OSX_ARCHITECTURES}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_OSX_ARCHITECTURES})

# CMake takes each tool as one program, so each zig command gets a script.
set(wrapper_dir ${CMAKE_BINARY_DIR}/zig-${zig_target})
foreach(tool cc c++ ar ranlib)
  set(target_option "")
  if(tool MATCHES "^c")
    set(target_option "-target ${zig_target} ")
  endif()
  file(CONFIGURE OUTPUT ${wrapper_dir}/${tool}
    CONTENT "#!/bin/sh\nexec '${VELANDRIX_ZIG}' ${tool} ${target_option}\"$@\"\n")
  file(CHMOD ${wrapper_dir}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER ${wrapper_dir}/cc)
set(CMAKE_CXX_COMPILER ${wrapper_dir}/c++)
set(CMAKE_AR ${wrapper_dir}/ar)
set(CMAKE_RANLIB ${wrapper_dir}/ranlib)
# CMake asks for it on Apple platforms; the launcher links no library of its own.
set(CMAKE_INSTALL_NAME_TOOL llvm-install-name-tool-14)
# Zig's linker leaves too little room after the load commands for the one that
# the bundle signer adds to the x86_64 executable; Apple's linker leaves more.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-headerpad,0x1000")

include(${CMAKE_CURRENT_LIST_DIR}/../boost-headers-only.cmake)

# Nothing else of this machine is found: programs run here, everything else is the Mac's.
set(CMAKE_FIND_ROOT_PATH ${boost_only})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests cannot run here: they are listed when ctest runs them, on a Mac.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
