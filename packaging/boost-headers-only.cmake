# For a cross toolchain: Boost alone, through a folder that holds nothing but a
# link to its headers, since the rest of this machine's /usr/include belongs to
# its own C library. Sets boost_only for the toolchain's find root.
set(boost_only ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${boost_only})
file(CREATE_LINK /usr/include/boost ${boost_only}/boost SYMBOLIC)
set(Boost_INCLUDE_DIR ${boost_only} CACHE PATH "Boost's headers alone")
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_NO_SYSTEM_PATHS ON)
