# Install rules and packages: a .deb on Linux, a zip for Windows, both from
# the `package` target. The version comes from project() alone.
include(GNUInstallDirs)

# Whoever builds the packages for others puts their own name and address here.
set(FACTORIAL_MAINTAINER "The factorial authors <factorial@example.org>" CACHE STRING
    "Maintainer field of the .deb and its changelog")

if(WIN32)
  install(TARGETS factorial RUNTIME DESTINATION .)
  # Everything side by side in one folder, with Windows line ends in the texts.
  get_filename_component(gmp_prefix "${GMP_INCLUDE_DIR}" DIRECTORY)
  set(gmp_licenses "${gmp_prefix}/share/licenses/gmp")
  configure_file(packaging/LEEME.txt.in LEEME.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/LEEME.txt" "${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt" DESTINATION .)
  foreach(text COPYING.LESSERv3 COPYINGv3 COPYINGv2)
    if(EXISTS "${gmp_licenses}/${text}")
      configure_file("${gmp_licenses}/${text}" "${text}.txt" @ONLY NEWLINE_STYLE CRLF)
      install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${text}.txt" DESTINATION .)
    else()
      message(WARNING "GMP's ${text} is not in ${gmp_licenses}: the zip will lack it")
    endif()
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "factorial-${PROJECT_VERSION}-win64")
else()
  install(TARGETS factorial RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  configure_file(doc/factorial.1.in factorial.1 @ONLY)
  configure_file(packaging/changelog.in changelog @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/factorial.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES README.md LICENSE packaging/copyright "${CMAKE_CURRENT_BINARY_DIR}/changelog"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FACTORIAL_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "The user types a whole number and sees n! = value with every digit, for
numbers up to ${FACTORIAL_MAX_NUMBER}, then answers whether to go on (S/N). The dialogue is
in Spanish; numbers are computed with GMP and FLINT.")
  # Debian compresses manual pages and changelogs; a plain install keeps them as they are.
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/check_deb_tools.cmake"
                              "${PROJECT_SOURCE_DIR}/cmake/compress_for_debian.cmake")
endif()

set(CPACK_PACKAGE_NAME factorial)
set(CPACK_PACKAGE_VENDOR "The factorial authors")
set(CPACK_PACKAGE_CONTACT "${FACTORIAL_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
include(CPack)
