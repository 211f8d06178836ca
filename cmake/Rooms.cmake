# Each room of the source tree (core, platform, ui, cli) publishes only its own
# folder, through a link in the build tree: a target sees the rooms it links
# and no other, so core cannot include cli/, ui/ or tests/ by accident.
function(vedomix_room target room)
  set(dir ${PROJECT_BINARY_DIR}/rooms/${room})
  if(NOT EXISTS ${dir}/${room})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${room} ${dir}/${room} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
endfunction()
