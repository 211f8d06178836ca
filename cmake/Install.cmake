# What `cmake --install` puts beside the executables, and the Debian package.
# The executables install themselves (ui/, cli/).

# The shipped tables serve both the window and the filter.
install(FILES
  ${PROJECT_SOURCE_DIR}/resources/tables/gost-7.79-b.vtb
  ${PROJECT_SOURCE_DIR}/resources/tables/passport.vtb
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vedomix/tables)

if(VEDOMIX_BUILD_GUI)
  # Named by the application's id, as the AppStream file is.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/vedomix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vedomix.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # PNG sizes for the panels and docks that take no SVG, drawn from the SVG.
  set(VEDOMIX_ICON_SIZES 16 22 24 32 48 64 128 256)
  set(VEDOMIX_ICONS_OUT ${PROJECT_BINARY_DIR}/icons)
  # (render_icon is made in ui/, which draws the window icon with it too.)
  set(VEDOMIX_ICON_PNGS)
  foreach(size ${VEDOMIX_ICON_SIZES})
    list(APPEND VEDOMIX_ICON_PNGS ${VEDOMIX_ICONS_OUT}/${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${VEDOMIX_ICON_PNGS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEDOMIX_ICONS_OUT}
    COMMAND render_icon ${PROJECT_SOURCE_DIR}/resources/icons/vedomix.svg ${VEDOMIX_ICONS_OUT}
            ${VEDOMIX_ICON_SIZES}
    DEPENDS render_icon ${PROJECT_SOURCE_DIR}/resources/icons/vedomix.svg
    VERBATIM)
  add_custom_target(vedomix_icons ALL DEPENDS ${VEDOMIX_ICON_PNGS})
  foreach(size ${VEDOMIX_ICON_SIZES})
    install(FILES ${VEDOMIX_ICONS_OUT}/${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vedomix.png)
  endforeach()
  # The home page appears only when the build is given one.
  if(VEDOMIX_HOMEPAGE)
    set(VEDOMIX_METAINFO_URL "  <url type=\"homepage\">${VEDOMIX_HOMEPAGE}</url>\n")
  else()
    set(VEDOMIX_METAINFO_URL "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/vedomix.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/vedomix.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vedomix.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The package's maintainer is whoever builds it, named as Debian's own tools
# take it (DEBFULLNAME and DEBEMAIL, as dch does), or -DVEDOMIX_MAINTAINER.
if(NOT VEDOMIX_MAINTAINER)
  set(name "$ENV{DEBFULLNAME}")
  set(mail "$ENV{DEBEMAIL}")
  if(NOT mail)
    set(mail "$ENV{EMAIL}")
  endif()
  if(NOT name)
    set(name "$ENV{NAME}")
  endif()
  if(NOT name OR NOT mail)
    set(user "$ENV{USER}")
    if(NOT user)
      execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    cmake_host_system_information(RESULT host QUERY FQDN)
    if(NOT name)
      set(name "${user}")
    endif()
    if(NOT mail)
      set(mail "${user}@${host}")
    endif()
  endif()
  set(VEDOMIX_MAINTAINER "${name} <${mail}>" CACHE STRING
    "The package's maintainer, Name <address> (default: DEBFULLNAME <DEBEMAIL>)")
endif()

# Manual pages, the shell completion and the package's documents. Manual
# pages and the changelog go in compressed, as Debian policy asks; gzip -n
# keeps the bytes the same from build to build.
find_program(VEDOMIX_GZIP gzip REQUIRED)
set(VEDOMIX_DOCS_OUT ${PROJECT_BINARY_DIR}/docs)
set(VEDOMIX_GZIPPED)
# The changelog's entries are signed by the package's maintainer.
configure_file(${PROJECT_SOURCE_DIR}/docs/debian/changelog.in ${VEDOMIX_DOCS_OUT}/changelog @ONLY)
foreach(source ${PROJECT_SOURCE_DIR}/docs/man/vedomix-translit.1 ${PROJECT_SOURCE_DIR}/docs/man/vedomix.1
               ${VEDOMIX_DOCS_OUT}/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${VEDOMIX_DOCS_OUT}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEDOMIX_DOCS_OUT}
    COMMAND ${VEDOMIX_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND VEDOMIX_GZIPPED ${output})
endforeach()
add_custom_target(vedomix_docs ALL DEPENDS ${VEDOMIX_GZIPPED})
install(FILES ${VEDOMIX_DOCS_OUT}/vedomix-translit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(VEDOMIX_BUILD_GUI)
  install(FILES ${VEDOMIX_DOCS_OUT}/vedomix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# Completion for bash, zsh and fish (Debian's folders for packaged ones).
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/vedomix-translit
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/_vedomix-translit
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/vedomix-translit.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
if(VEDOMIX_BUILD_GUI)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/vedomix
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/_vedomix
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completion/vedomix.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright ${VEDOMIX_DOCS_OUT}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB, from the build directory.
set(CPACK_PACKAGE_NAME vedomix)
set(CPACK_PACKAGE_VENDOR "Vedomix Translator developers")
set(CPACK_PACKAGE_CONTACT "${VEDOMIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Transliterate Russian Cyrillic text into Latin letters")
set(CPACK_PACKAGE_DESCRIPTION
  "A small plain-text editor whose one special job is to transliterate Russian\n"
  "Cyrillic text into Latin letters, with editable correspondence tables, a\n"
  "notification-area mode for the clipboard, and the batch filter\n"
  "vedomix-translit for the same work on files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
if(VEDOMIX_HOMEPAGE)
  set(CPACK_PACKAGE_HOMEPAGE_URL "${VEDOMIX_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEDOMIX_MAINTAINER}")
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
  # The clipboard of a Wayland session is reached through wl-paste and wl-copy.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wl-clipboard")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/LibraryPackages.cmake)
include(CPack)
