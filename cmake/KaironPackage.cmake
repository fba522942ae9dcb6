# The Debian package, made by CPack's DEB generator from this build tree:
#   cpack -G DEB      (in the build tree; scripts/package.sh does it all)
# CPack stages the same install rules as `cmake --install`, under /usr, and
# dpkg-shlibdeps derives the shared-library dependencies.

# Package documentation: the copyright file, and the changelog compressed as
# Debian policy asks (gzip -9n: no name or time stamp, reproducible).
set(KAIRON_DOC_DIR share/doc/kairon)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kairon \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog starts with '${changelog_top}', but the project is "
                  "version ${PROJECT_VERSION}: add an entry for it before packaging.")
endif()
set(kairon_changelog_gz ${CMAKE_BINARY_DIR}/${KAIRON_DOC_DIR}/changelog.gz)
add_custom_command(OUTPUT ${kairon_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${KAIRON_DOC_DIR}
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${kairon_changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${kairon_changelog_gz})
install(FILES packaging/copyright ${kairon_changelog_gz} DESTINATION ${KAIRON_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kairon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kairon developers")
set(CPACK_PACKAGE_CONTACT "Kairon developers <devel@kairon.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timecode clock: reads SMPTE LTC and sets the system clock from it")
set(CPACK_PACKAGE_DESCRIPTION
  "Kairon reads SMPTE linear timecode (LTC) from sound inputs through PipeWire,\n"
  "and also the computer's own clock and a constant time of day. It shows the\n"
  "chosen source's time in a small floating clock, a large clock and a tray\n"
  "clock, types it with a global hot key, shows each source's offset from the\n"
  "system clock, and sets the system clock from it (authorized through polkit).\n"
  "\n"
  "Made for broadcast, film and live-event engineers. Includes the LTC reader\n"
  "tool Sondeo and the clock setter Clockset.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # kairon_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Orrery and the platform libraries are the package's own (/usr/lib/kairon/Frameworks),
# out of the linker's search path: no ldconfig call in maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${KAIRON_LIB_DIR})
# What the libraries do not say: Kairon runs pkcheck and the clock setter asks
# polkitd; Sondeo's PipeWire client cannot connect without client.conf and
# the native protocol module (pipewire-bin and libpipewire-0.3-modules).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "polkitd, pipewire-bin, libpipewire-0.3-modules")
# The audio server the LTC inputs read from; without it only the clock and
# constant inputs work.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Clockset set-user-ID root in the archive itself: dpkg sets owner and mode as
# it unpacks, honours an administrator's dpkg-statoverride, and needs no
# maintainer script; the self repair stays for installs into other prefixes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KaironPackageModes.cmake)
set(KAIRON_PACKAGE_CLOCKSET ${KAIRON_LIBEXEC_DIR}/Clockset)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/KaironPackageOptions.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "set(KAIRON_PACKAGE_CLOCKSET \"${KAIRON_PACKAGE_CLOCKSET}\")\n")
include(CPack)
