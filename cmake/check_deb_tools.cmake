# Run by CPack before it makes the .deb. Without dpkg-shlibdeps the package
# would get no Depends and install a program that then cannot start; without
# file, CPack stops half-way with a message that does not say what to do.
foreach(tool IN ITEMS dpkg-shlibdeps file)
  # A variable of its own for each: find_program does not search again for
  # a variable that is already set.
  find_program(${tool}_path "${tool}" NO_CACHE)
  if(NOT ${tool}_path)
    message(FATAL_ERROR "making the .deb needs '${tool}', which is not installed; "
                        "as root, run: apt-get install dpkg-dev file")
  endif()
endforeach()
