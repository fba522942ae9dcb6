# Run by CPack on the staged tree before it is archived: Clockset becomes
# set-user-ID (the archive records root as every file's owner).
file(GLOB_RECURSE staged_clockset "${CPACK_TEMPORARY_DIRECTORY}/*/${KAIRON_PACKAGE_CLOCKSET}")
if(NOT staged_clockset)
  message(FATAL_ERROR "Clockset is not in the staged package tree ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(file ${staged_clockset})
  file(CHMOD ${file} PERMISSIONS SETUID OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
