# Run by CPack on the staged files of the .deb: manual pages and the
# changelog gzipped the way Debian wants them (-9, no name or time stamp).
file(GLOB_RECURSE texts
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/factorial/changelog")
foreach(text IN LISTS texts)
  execute_process(COMMAND gzip -9n "${text}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
