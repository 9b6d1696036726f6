# SPDX-License-Identifier: GPL-3.0-or-later
# farrowick_public_headers(<target> <header>...)
#
# Each layer's library shows exactly the listed headers of its folder, as
# "<folder>/<header>", through an include root of its own in the build tree.
# The repository root is never an include directory, so a file can include
# only the headers of the libraries its target links: a lower layer that
# includes a higher one fails to compile.
function(farrowick_public_headers target)
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${folder}")
  foreach(header IN LISTS ARGN)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${folder}/${header}" SYMBOLIC)
  endforeach()
  target_sources(${target} PRIVATE ${ARGN})
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# The include root of <target>, for a header generated into it.
function(farrowick_include_root out target)
  set(${out} "${PROJECT_BINARY_DIR}/include/${target}" PARENT_SCOPE)
endfunction()
