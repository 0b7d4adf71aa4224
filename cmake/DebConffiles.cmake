# CPack pre-build script: lists every file staged under /etc as a conffile, so that dpkg
# keeps a user's changes to it. Without such files the package has no conffiles list.
file(GLOB_RECURSE etc_files LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
  ${CPACK_TEMPORARY_DIRECTORY}/etc/*)
set(conffiles_list ${CPACK_ZENDREL_CONFFILES})
if(NOT etc_files)
  file(REMOVE ${conffiles_list})
  return()
endif()
list(SORT etc_files)
set(conffiles "")
foreach(file IN LISTS etc_files)
  string(APPEND conffiles "/${file}\n")
endforeach()
file(WRITE ${conffiles_list} "${conffiles}")
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${conffiles_list})
