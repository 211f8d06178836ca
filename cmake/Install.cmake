# What `cmake --install` puts beside the executables, and the Debian package.
# The executables install themselves (ui/, cli/).

# The shipped tables serve both the window and the filter.
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/tables/gost-7.79-b.vtb
  ${PROJECT_SOURCE_DIR}/resources/tables/passport.vtb
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vedomix/tables)

if(VEDOMIX_BUILD_GUI)
  # Named by the application's id, as the AppStream file is.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.example.vedomix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vedomix.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.example.vedomix.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages, the shell completion and the package's documents. Manual
# pages and the changelog go in compressed, as Debian policy asks; gzip -n
# keeps the bytes the same from build to build.
find_program(VEDOMIX_GZIP gzip REQUIRED)
set(VEDOMIX_DOCS_OUT ${PROJECT_BINARY_DIR}/docs)
set(VEDOMIX_GZIPPED)
foreach(source man/vedomix-translit.1 man/vedomix.1 debian/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${VEDOMIX_DOCS_OUT}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEDOMIX_DOCS_OUT}
    COMMAND ${VEDOMIX_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${source}
    VERBATIM)
  list(APPEND VEDOMIX_GZIPPED ${output})
endforeach()
add_custom_target(vedomix_docs ALL DEPENDS ${VEDOMIX_GZIPPED})
install(FILES ${VEDOMIX_DOCS_OUT}/vedomix-translit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(VEDOMIX_BUILD_GUI)
  install(FILES ${VEDOMIX_DOCS_OUT}/vedomix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/vedomix-translit
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright ${VEDOMIX_DOCS_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
  # Loaded at run time, so shlibdeps cannot see them: the SVG pictures, the
  # Russian texts of the standard dialogs, and the print library, which the
  # program opens on the first print.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n, libcups2")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/LibraryPackages.cmake)
include(CPack)
