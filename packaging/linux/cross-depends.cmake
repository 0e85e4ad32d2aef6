# Read by cpack for a cross build. The Debian package's dependencies are worked
# out from the launcher by dpkg-shlibdeps, as CPack does for a native build,
# with the cross C library's folder as that of the target's libraries and the
# target as the host architecture. The cross C library's shlibs file names the
# target's C library with its architecture (libc6:arm64); in a package of that
# architecture that is plain libc6, as a native build names it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work ${CPACK_TOPLEVEL_DIRECTORY}/cross-shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
    dpkg-shlibdeps -O -l${CPACK_VELANDRIX_TARGET_LIBRARIES} ${CPACK_VELANDRIX_LAUNCHER}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE depends ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps could not work out the launcher's dependencies: ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
