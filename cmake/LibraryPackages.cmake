# The library and its bindings as Debian packages of their own beside
# vedomix: libvedomix1, libvedomix-dev, python3-vedomix, node-vedomix. The
# program's own files stay in the package vedomix (CMake's component
# "Unspecified"). Included by Install.cmake before CPack.
if(NOT TARGET libvedomix)
  return()
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME vedomix)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENTS_ALL Unspecified lib dev)
# Every package carries the copyright file and the changelog in its own
# documentation folder, as Debian policy asks.
function(vedomix_package_docs component package)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/copyright ${VEDOMIX_DOCS_OUT}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

set(vedomix_lib_deb "libvedomix1 (= ${PROJECT_VERSION})")
# The programs run core from libvedomix1 through its private interface,
# which only the library of the same release has: they depend on exactly
# that release. shlibdeps finds the library in the build tree and leaves it
# to this line.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
if(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "${vedomix_lib_deb}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
else()
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "${vedomix_lib_deb}")
endif()
set(CPACK_DEBIAN_LIB_PACKAGE_NAME libvedomix1)
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "")  # what shlibdeps finds, not the window's
# The shlibs file (only libvedomix1 holds a library with a SONAME), and the
# ldconfig trigger in place of the postinst and postrm that call ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(vedomix_lib_control ${PROJECT_BINARY_DIR}/debian-libvedomix1)
file(MAKE_DIRECTORY ${vedomix_lib_control})
file(WRITE ${vedomix_lib_control}/triggers "activate-noawait ldconfig\n")
foreach(script postinst postrm)
  file(WRITE ${vedomix_lib_control}/${script} "#!/bin/sh\nset -e\n")
endforeach()
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
  ${vedomix_lib_control}/triggers ${vedomix_lib_control}/postinst ${vedomix_lib_control}/postrm)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
vedomix_package_docs(lib libvedomix1)
set(CPACK_COMPONENT_LIB_DESCRIPTION
  "The shared library: libvedomix transliterates text with the tables and\n"
  "systems of Vedomix Translator through a small C interface: UTF-8, code\n"
  "page 1251 or 866 in, UTF-8 or 1251 out, the way back for the systems\n"
  "that have one, and slugs.")
string(JOIN "" CPACK_COMPONENT_LIB_DESCRIPTION ${CPACK_COMPONENT_LIB_DESCRIPTION})

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvedomix-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${vedomix_lib_deb}")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
vedomix_package_docs(dev libvedomix-dev)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Development files: the header, the manual page, the pkg-config file and\n"
  "the CMake package of libvedomix.")
string(JOIN "" CPACK_COMPONENT_DEV_DESCRIPTION ${CPACK_COMPONENT_DEV_DESCRIPTION})

if(TARGET vedomix_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vedomix)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module links libvedomix1 of this build, which shlibdeps cannot look
  # up on the building machine, so its dependencies are named here.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  set(vedomix_python_abi "${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}")
  math(EXPR vedomix_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${vedomix_lib_deb}, python3 (>= ${vedomix_python_abi}), python3 (<< ${Python_VERSION_MAJOR}.${vedomix_python_next}), libc6, libstdc++6, libgcc-s1")
  vedomix_package_docs(python python3-vedomix)
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "The Python 3 module: import vedomix gives translate, reverse, slug and\n"
    "systems over libvedomix.")
  string(JOIN "" CPACK_COMPONENT_PYTHON_DESCRIPTION ${CPACK_COMPONENT_PYTHON_DESCRIPTION})
endif()

if(TARGET vedomix_node)
  list(APPEND CPACK_COMPONENTS_ALL node)
  set(CPACK_DEBIAN_NODE_PACKAGE_NAME node-vedomix)
  set(CPACK_DEBIAN_NODE_PACKAGE_SECTION javascript)
  set(CPACK_DEBIAN_NODE_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_NODE_PACKAGE_DEPENDS "${vedomix_lib_deb}, nodejs (>= 18), libc6, libstdc++6, libgcc-s1")
  vedomix_package_docs(node node-vedomix)
  set(CPACK_COMPONENT_NODE_DESCRIPTION
    "The Node module: require('vedomix') gives translate, reverse, slug and\n"
    "systems over libvedomix.")
  string(JOIN "" CPACK_COMPONENT_NODE_DESCRIPTION ${CPACK_COMPONENT_NODE_DESCRIPTION})
endif()
