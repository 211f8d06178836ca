# What `cmake --install` puts beside the executables, and the Debian package.
# The executables install themselves (ui/, cli/).

# The shipped tables serve both the window and the filter.
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/tables/gost-7.79-b.vtb
  ${PROJECT_SOURCE_DIR}/resources/tables/passport.vtb
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vedomix/tables)

if(VEDOMIX_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/vedomix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vedomix.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/vedomix.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# cpack -G DEB, from the build directory.
set(CPACK_PACKAGE_NAME vedomix)
set(CPACK_PACKAGE_VENDOR "Vedomix Translator developers")
set(CPACK_PACKAGE_CONTACT "Vedomix Translator developers <dev@vedomix.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transliterate Russian Cyrillic text into Latin letters")
set(CPACK_PACKAGE_DESCRIPTION
  "A small plain-text editor whose one special job is to transliterate Russian\n"
  "Cyrillic text into Latin letters, with editable correspondence tables, a\n"
  "notification-area mode for the clipboard, and the batch filter\n"
  "vedomix-translit for the same work on files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vedomix.example.org/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vedomix Translator developers <dev@vedomix.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vedomix_1.44_amd64.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
if(VEDOMIX_BUILD_GUI)
  # Loaded by Qt at run time, so shlibdeps cannot see them: the SVG pictures
  # and the Russian texts of the standard dialogs.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
endif()
include(CPack)
