# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged package: adds what a
# Debian package carries besides the install, its copyright file and its
# changelog, so that `make install` is left without them.
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/quorvel")
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
  message(FATAL_ERROR "no staged programs under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_QUORVEL_DEBIAN_DOCS}/copyright" "${CPACK_QUORVEL_DEBIAN_DOCS}/changelog.gz" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
