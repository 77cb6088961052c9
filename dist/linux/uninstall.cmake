# Removes every file the last install wrote, as its manifest lists them, under
# the same DESTDIR as the install, then refreshes the file-type database.
#   cmake -DMANIFEST=<build>/install_manifest.txt -DDATADIR=<prefix>/share -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run make install first).")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(installed IN LISTS files)
  set(file "$ENV{DESTDIR}${installed}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
if("$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND update-mime-database "${DATADIR}/mime" ERROR_QUIET OUTPUT_QUIET)
  execute_process(COMMAND update-desktop-database "${DATADIR}/applications" ERROR_QUIET OUTPUT_QUIET)
endif()
