# vedomix_install_program(TARGET): installs a program into the binaries'
# folder. A program that runs core from libvedomix finds the build tree's
# library while it runs from the build tree, and the system's once installed.
# The build tree's search path is set here rather than by CMake, whose own
# ends in an empty entry (room for its install-time edit) that the dynamic
# loader reads as the current folder: a program started in a folder of
# someone else's files would load libraries from there.
function(vedomix_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET libvedomix)
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE "LINKER:-rpath,$<TARGET_FILE_DIR:libvedomix>")
    install(CODE "file(RPATH_REMOVE FILE
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")")
  endif()
endfunction()
