# The installed layout, in one place: every folder below is relative to the
# tree's root (the install prefix, or the build tree, which has the same
# shape so tests and the run script use it directly and `cmake --install`
# gives a relocatable copy). Executables and libraries find each other through
# $ORIGIN run paths computed from these folders.
include(GNUInstallDirs)

set(KAIRON_BIN_DIR bin)
set(KAIRON_LIB_DIR lib/kairon/Frameworks)   # Orrery and the platform libraries (private)
set(KAIRON_PLUGINS_DIR lib/kairon/PlugIns)     # built-in plug-ins folder
set(KAIRON_RESOURCES_DIR share/kairon)         # application resources
set(KAIRON_LIBEXEC_DIR libexec/kairon)         # helper executables
# Sondeo travels in the LTC input's resources, where the plug-in looks for it.
set(KAIRON_SONDEO_DIR ${KAIRON_PLUGINS_DIR}/LtcInput.plugin/Resources)
# polkitd reads actions only from /usr/share/polkit-1/actions: an install under
# another prefix links or copies the file there.
set(KAIRON_POLKIT_ACTIONS_DIR share/polkit-1/actions)
set(KAIRON_APPLICATIONS_DIR share/applications) # desktop entry
set(KAIRON_ICONS_DIR share/icons/hicolor)       # icon theme

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KAIRON_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KAIRON_LIB_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${KAIRON_LIB_DIR}")
# Test executables and their fixtures: in the build tree only, never installed.
set(KAIRON_TEST_OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests)
