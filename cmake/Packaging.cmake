# The Debian package: cpack -G DEB in a build folder configured with the prefix /usr.
set(CPACK_PACKAGE_NAME zendrel-saver)
set(CPACK_PACKAGE_VENDOR "the Zendrel Saver team")
set(CPACK_PACKAGE_CONTACT "the Zendrel Saver team <team@zendrel-saver.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dragon flying over a lake at dusk, as a screen saver")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zendrel-saver.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The long description, below the summary that CPack puts first; an empty line parts paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A calm screen saver: a dusk lake with a windswept pine on a rock, and a small
dragon that flies across the scene, beating its wings, passing behind the pine
and coming back at the left edge, to a waltz of its own when the music is on.

It runs full screen (zendrel-saver /s), draws a preview into another program's
window, and serves as a display mode of XScreenSaver. A small dialog
(zendrel-saver /c) switches the music on or off.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FluidSynth is loaded with dlopen, which dpkg-shlibdeps cannot see: its entry in the
# shlibs file of libfluidsynth3 is named here by hand.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libfluidsynth3 (>= 2.3.1), timgm6mb-soundfont | fluid-soundfont-gm, fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)

# The maintainer scripts keep the mode on XScreenSaver's list of every user; the trigger
# runs them again whenever a package changes that list.
include(GNUInstallDirs)
set(ZENDREL_XSCREENSAVER_LIST
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/zendrel-saver/xscreensaver-list)
foreach(script IN ITEMS postinst prerm)
  configure_file(${CMAKE_SOURCE_DIR}/data/debian/${script}.in
    ${CMAKE_BINARY_DIR}/deb-control/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/data/debian/triggers ${CMAKE_BINARY_DIR}/deb-control/triggers
  COPYONLY)
# Every file the package puts under /etc is a conffile: the list is made from what was
# installed, so a rule added elsewhere needs nothing here.
set(CPACK_ZENDREL_CONFFILES ${CMAKE_BINARY_DIR}/deb-control/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb-control/postinst
  ${CMAKE_BINARY_DIR}/deb-control/prerm ${CMAKE_BINARY_DIR}/deb-control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebConffiles.cmake)

include(CPack)
