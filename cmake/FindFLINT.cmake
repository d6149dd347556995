# Finds FLINT as built by scripts/setup-flint.sh (a static library for
# x86-64-v3, in the cache outside the clone; for Windows, with --windows)
# as FLINT::FLINT, with MPFR, which it calls, linked statically beside it:
# Debian's on Linux, the one built beside FLINT for Windows.
if(DEFINED ENV{FACTORIAL_CACHE})
  set(flint_cache "$ENV{FACTORIAL_CACHE}")
else()
  set(flint_cache "$ENV{HOME}/.cache/factorial")
endif()
if(WIN32)
  set(flint_prefix "${flint_cache}/flint-x86_64-w64-mingw32-v3")
else()
  set(flint_prefix "${flint_cache}/flint-x86-64-v3")
endif()
# The cache is outside the cross-build's root paths: searched as it is.
find_path(FLINT_INCLUDE_DIR flint/flint.h HINTS "${flint_prefix}/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(FLINT_LIBRARY NAMES libflint.a HINTS "${flint_prefix}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(WIN32)
  find_library(FLINT_MPFR_LIBRARY NAMES libmpfr.a HINTS "${flint_prefix}/lib" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
  find_library(FLINT_MPFR_LIBRARY NAMES libmpfr.a mpfr)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FLINT
  REQUIRED_VARS FLINT_LIBRARY FLINT_INCLUDE_DIR FLINT_MPFR_LIBRARY
  REASON_FAILURE_MESSAGE "run scripts/setup-flint.sh (for Windows, scripts/setup-windows.sh), or configure with -DFACTORIAL_FLINT=OFF for GMP's products alone")

if(FLINT_FOUND AND NOT TARGET FLINT::FLINT)
  add_library(FLINT::FLINT STATIC IMPORTED)
  set_target_properties(FLINT::FLINT PROPERTIES
    IMPORTED_LOCATION "${FLINT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FLINT_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${FLINT_MPFR_LIBRARY};GMP::GMP;Threads::Threads")
endif()
mark_as_advanced(FLINT_INCLUDE_DIR FLINT_LIBRARY FLINT_MPFR_LIBRARY)
