# vedomix_build_tree_search_path(TARGET INSTALLED-FILE): a target that runs
# on libvedomix finds the build tree's library while it runs from the build
# tree, and the system's once installed (INSTALLED-FILE, relative to the
# prefix, loses the path at install time). The build tree's search path is
# set here rather than by CMake, whose own ends in an empty entry (room for
# its install-time edit) that the dynamic loader reads as the current
# folder: a program started in a folder of someone else's files would load
# libraries from there.
function(vedomix_build_tree_search_path target installed)
  if(TARGET libvedomix)
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE "LINKER:-rpath,$<TARGET_FILE_DIR:libvedomix>")
    install(CODE "file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\")"
      ${ARGN})
  endif()
endfunction()

# vedomix_install_program(TARGET): installs a program into the binaries'
# folder, with the search path above.
function(vedomix_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  vedomix_build_tree_search_path(${target}
    "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
endfunction()
