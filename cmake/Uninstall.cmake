# Removes the files an install recorded in its manifest, under $DESTDIR as
# the install had it, then the program's own documentation directory (and
# the folders in it) once empty. Directories that other programs share
# (bin, man1) stay.
#   DESTDIR=... cmake -DMANIFEST=build/... -P cmake/Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install is recorded in ${MANIFEST}: nothing was removed.")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  # Inside share/doc/kvr-app, each folder left empty goes, up to
  # share/doc/kvr-app itself.
  get_filename_component(directory "${path}" DIRECTORY)
  if("${directory}/" MATCHES "^(.*/share/doc/kvr-app)/")
    set(docRoot "${CMAKE_MATCH_1}")
    while(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
      file(GLOB left "${directory}/*" "${directory}/.*")
      if(left)
        break()
      endif()
      file(REMOVE_RECURSE "${directory}")
      if(directory STREQUAL docRoot)
        break()
      endif()
      get_filename_component(directory "${directory}" DIRECTORY)
    endwhile()
  endif()
endforeach()
