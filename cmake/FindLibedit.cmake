# Finds libedit (BSD editline, C interface) as Libedit::Libedit, and the
# terminal database it reads (terminfo: ncurses's term.h and libtinfo) as
# Libedit::Terminfo. Debian's libedit-dev brings both.
find_path(LIBEDIT_INCLUDE_DIR histedit.h)
find_library(LIBEDIT_LIBRARY NAMES edit libedit)
find_path(TERMINFO_INCLUDE_DIR term.h)
find_library(TERMINFO_LIBRARY NAMES tinfo ncursesw ncurses)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libedit REQUIRED_VARS LIBEDIT_LIBRARY LIBEDIT_INCLUDE_DIR TERMINFO_LIBRARY
  TERMINFO_INCLUDE_DIR)

if(Libedit_FOUND AND NOT TARGET Libedit::Libedit)
  add_library(Libedit::Libedit UNKNOWN IMPORTED)
  set_target_properties(Libedit::Libedit PROPERTIES
    IMPORTED_LOCATION "${LIBEDIT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LIBEDIT_INCLUDE_DIR}")
endif()
if(Libedit_FOUND AND NOT TARGET Libedit::Terminfo)
  add_library(Libedit::Terminfo UNKNOWN IMPORTED)
  set_target_properties(Libedit::Terminfo PROPERTIES
    IMPORTED_LOCATION "${TERMINFO_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TERMINFO_INCLUDE_DIR}")
endif()
mark_as_advanced(LIBEDIT_INCLUDE_DIR LIBEDIT_LIBRARY TERMINFO_INCLUDE_DIR TERMINFO_LIBRARY)
