# Makes the launcher installable: renders the application icon, lays out the
# installed files and configures CPack, which packs them into a Debian package
# and an RPM on Linux and into a disk image on macOS. Included from the
# top-level list.

set(VELANDRIX_APP_ID app.velandrix.launcher)
set(VELANDRIX_PACKAGE_CONTACT "Velandrix developers <packages@velandrix.app>")
set(VELANDRIX_ICON_SOURCE ${CMAKE_SOURCE_DIR}/app/icon.svg)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_sizes 16 32 48 64 128 256 512)

# The icon is rendered by a script that names a missing source or tool in one
# line. A missing source is left out of the dependencies, so that the build
# runs that script and stops on its message rather than on Ninja's.
set(icon_outputs ${icon_dir}/hicolor/scalable/apps/velandrix.svg)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_outputs ${icon_dir}/hicolor/${size}x${size}/apps/velandrix.png)
endforeach()
set(icns_arguments "")
if(APPLE)
  set(icns_file ${icon_dir}/Velandrix.icns)
  list(APPEND icon_outputs ${icns_file} ${icon_dir}/velandrix-1024.png)
  set(icns_arguments --icns ${icns_file})
elseif(WIN32)
  set(VELANDRIX_ICO_FILE ${icon_dir}/Velandrix.ico)
  list(APPEND icon_outputs ${VELANDRIX_ICO_FILE})
  set(icns_arguments --ico ${VELANDRIX_ICO_FILE})
endif()
set(icon_depends ${CMAKE_CURRENT_LIST_DIR}/render-icons.sh ${CMAKE_CURRENT_LIST_DIR}/write-icns.py)
if(EXISTS ${VELANDRIX_ICON_SOURCE})
  list(APPEND icon_depends ${VELANDRIX_ICON_SOURCE})
endif()
add_custom_command(OUTPUT ${icon_outputs}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/render-icons.sh ${VELANDRIX_ICON_SOURCE} ${icon_dir} ${icns_arguments} ${icon_sizes}
  DEPENDS ${icon_depends}
  COMMENT "Rendering the application icon")

# What the install step takes from the build besides the bundle; on macOS the
# bundle holds all of it.
set(installed_extras "")
if(APPLE)
  # The .icns goes into Contents/Resources of the bundle, named in its Info.plist.
  target_sources(Velandrix PRIVATE ${icns_file})
  set_source_files_properties(${icns_file} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(Velandrix PROPERTIES MACOSX_BUNDLE_ICON_FILE Velandrix.icns)

  install(TARGETS Velandrix BUNDLE DESTINATION .)
  # Apple silicon starts only signed code; an ad-hoc signature is enough for
  # that, and signing after the install step seals the stripped executable.
  install(CODE [[
    execute_process(COMMAND codesign --force --sign - "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Velandrix.app"
      COMMAND_ERROR_IS_FATAL ANY)
  ]])

  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGE_FILE_NAME Velandrix-${PROJECT_VERSION})
  set(CPACK_DMG_VOLUME_NAME Velandrix)
elseif(WIN32)
  # The icon, the version and the manifest go into the executable as resources
  # (windres); the zip is laid out by packaging/windows/package.sh.
  enable_language(RC)
  set(VELANDRIX_MANIFEST_FILE ${CMAKE_CURRENT_LIST_DIR}/windows/velandrix.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/velandrix.rc.in ${CMAKE_BINARY_DIR}/velandrix.rc @ONLY)
  target_sources(Velandrix PRIVATE ${CMAKE_BINARY_DIR}/velandrix.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/velandrix.rc PROPERTIES
    OBJECT_DEPENDS "${VELANDRIX_ICO_FILE};${VELANDRIX_MANIFEST_FILE}")
else()
  # The launcher finds its web files beside its own executable, so the bundle is
  # installed whole and the desktop entry starts the executable inside it.
  set(package_prefix /usr)
  set(bundle_destination lib/velandrix/Velandrix.app)
  set(VELANDRIX_INSTALLED_EXECUTABLE ${package_prefix}/${bundle_destination}/Contents/MacOS/Velandrix)
  string(TIMESTAMP VELANDRIX_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP VELANDRIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP VELANDRIX_RPM_CHANGELOG_DATE "%a %b %d %Y" UTC)
  set(metadata_dir ${CMAKE_BINARY_DIR}/package-metadata)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/velandrix.desktop.in ${metadata_dir}/${VELANDRIX_APP_ID}.desktop @ONLY)
  # Chrome and Chromium name their app windows' Wayland app_id "chrome-...",
  # Edge "msedge-..."; the page's host and path, and the default profile, follow.
  set(window_entries "")
  foreach(program chrome msedge)
    set(VELANDRIX_WINDOW_APP_ID ${program}-localhost__start.html-Default)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/velandrix-window.desktop.in ${metadata_dir}/${VELANDRIX_WINDOW_APP_ID}.desktop @ONLY)
    list(APPEND window_entries ${metadata_dir}/${VELANDRIX_WINDOW_APP_ID}.desktop)
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/velandrix.metainfo.xml.in ${metadata_dir}/${VELANDRIX_APP_ID}.metainfo.xml @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${metadata_dir}/changelog @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/linux/rpm-changelog.in ${metadata_dir}/rpm-changelog @ONLY)
  # Debian wants the changelog compressed at the highest level, without a time stamp.
  add_custom_command(OUTPUT ${metadata_dir}/changelog.gz
    COMMAND gzip -9nkf ${metadata_dir}/changelog
    DEPENDS ${metadata_dir}/changelog)
  set(installed_extras ${icon_outputs} ${metadata_dir}/changelog.gz)

  # Directories in the package are 0755 whatever the umask of whoever builds it.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  install(TARGETS Velandrix RUNTIME DESTINATION ${bundle_destination}/Contents/MacOS)
  install(DIRECTORY $<TARGET_FILE_DIR:Velandrix>/../Resources DESTINATION ${bundle_destination}/Contents)
  install(FILES ${metadata_dir}/${VELANDRIX_APP_ID}.desktop ${window_entries} DESTINATION share/applications)
  install(FILES ${metadata_dir}/${VELANDRIX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
  install(DIRECTORY ${icon_dir}/hicolor DESTINATION share/icons)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${metadata_dir}/changelog.gz DESTINATION share/doc/velandrix)

  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${package_prefix})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # notify-send shows a failure to start, or the fallback to the default browser,
  # to a person who started the app from a menu.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium | google-chrome-stable | microsoft-edge-stable, xdg-utils, libnotify-bin")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # A cross build names the machine it builds for as each format spells it,
  # where CPack would name this one, and works out the Debian dependencies
  # itself (linux/cross-depends.cmake), from the built launcher and what the
  # cross C library in /usr/<target> says it provides.
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-architecture --host-type ${CMAKE_LIBRARY_ARCHITECTURE} --query DEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      COMMAND_ERROR_IS_FATAL ANY)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_VELANDRIX_LAUNCHER ${CMAKE_BINARY_DIR}/Velandrix.app/Contents/MacOS/Velandrix)
    set(CPACK_VELANDRIX_TARGET_LIBRARIES /usr/${CMAKE_LIBRARY_ARCHITECTURE}/lib)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/linux/cross-depends.cmake)
  endif()
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

  # The RPM, with the names Fedora gives the same packages. The C library it
  # needs, rpmbuild works out from the launcher. The icon theme's folders
  # belong to hicolor-icon-theme, and those of the menu entries and metainfo
  # to the system's own packages: the RPM owns only its own folders.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-Velandrix AND BSL-1.0 AND GPL-3.0-or-later WITH GCC-exception-3.1")
  set(CPACK_RPM_PACKAGE_GROUP Applications/Productivity)
  # The desktop entries name the launcher by its absolute path.
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_PACKAGE_REQUIRES hicolor-icon-theme)
  # CPack has no variables for Recommends and Packager; the extra lines of the
  # RPM's preamble carry them. rpmbuild strips again with the build's own
  # tools, and adds no links by build ID, which the .deb does not have.
  set(CPACK_RPM_SPEC_MORE_DEFINE [[
Recommends: (chromium or google-chrome-stable or microsoft-edge-stable)
Recommends: xdg-utils
Recommends: libnotify]]
    "Packager: ${VELANDRIX_PACKAGE_CONTACT}"
    "%define __strip ${CMAKE_STRIP}"
    "%define __objdump ${CMAKE_OBJDUMP}"
    "%define _build_id_links none")
  list(JOIN CPACK_RPM_SPEC_MORE_DEFINE "\n" CPACK_RPM_SPEC_MORE_DEFINE)
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps)
  foreach(size IN LISTS icon_sizes)
    list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  set(CPACK_RPM_CHANGELOG_FILE ${metadata_dir}/rpm-changelog)
  # The menus and the icon cache are refreshed as Fedora's packaging guidelines
  # ask; where the system does it by file triggers, doing it again is harmless.
  set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE ${CMAKE_CURRENT_LIST_DIR}/linux/rpm-post.sh)
  set(CPACK_RPM_POST_UNINSTALL_SCRIPT_FILE ${CMAKE_CURRENT_LIST_DIR}/linux/rpm-postun.sh)
  set(CPACK_RPM_POST_TRANS_SCRIPT_FILE ${CMAKE_CURRENT_LIST_DIR}/linux/rpm-posttrans.sh)
endif()

# Everything the install step takes from the build: scripts/package builds this
# target alone before it calls cpack, which builds nothing itself.
add_custom_target(installable ALL DEPENDS ${installed_extras})
add_dependencies(installable Velandrix)

set(CPACK_PACKAGE_NAME velandrix)
set(CPACK_PACKAGE_VENDOR "Velandrix developers")
set(CPACK_PACKAGE_CONTACT ${VELANDRIX_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "notes in a desktop window, served by a local launcher")
set(CPACK_PACKAGE_DESCRIPTION [[
Velandrix is a web application that runs as a desktop application. Its
launcher serves the application's pages on 127.0.0.1 only and opens them in
Chromium, Google Chrome or Microsoft Edge as a window of their own.

The launcher ends by itself a couple of minutes after the last window is
closed; starting the application again while it runs opens another window.]])
# RPM takes neither from the common variables, and Fedora wants the summary capitalised.
set(CPACK_RPM_PACKAGE_SUMMARY "Notes in a desktop window, served by a local launcher")
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
# The description's semicolon and quotes reach the package as written.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
