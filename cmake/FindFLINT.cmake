# Finds FLINT as built by scripts/setup-flint.sh (a static library for
# x86-64-v3, in the cache outside the clone) as FLINT::FLINT, with MPFR,
# which it calls, linked statically beside it.
if(DEFINED ENV{FACTORIAL_CACHE})
  set(flint_cache "$ENV{FACTORIAL_CACHE}")
else()
  set(flint_cache "$ENV{HOME}/.cache/factorial")
endif()
find_path(FLINT_INCLUDE_DIR flint/flint.h PATHS "${flint_cache}/flint-x86-64-v3/include" NO_DEFAULT_PATH)
find_library(FLINT_LIBRARY NAMES libflint.a PATHS "${flint_cache}/flint-x86-64-v3/lib" NO_DEFAULT_PATH)
find_library(FLINT_MPFR_LIBRARY NAMES libmpfr.a mpfr)
set(FLINT_LICENSE_DIR "${flint_cache}/flint-x86-64-v3/share/licenses/flint")

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(FLINT
  REQUIRED_VARS FLINT_LIBRARY FLINT_INCLUDE_DIR FLINT_MPFR_LIBRARY
  REASON_FAILURE_MESSAGE "run scripts/setup-flint.sh, or configure with -DFACTORIAL_FLINT=OFF for GMP's products alone")

if(FLINT_FOUND AND NOT TARGET FLINT::FLINT)
  add_library(FLINT::FLINT STATIC IMPORTED)
  set_target_properties(FLINT::FLINT PROPERTIES
    IMPORTED_LOCATION "${FLINT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FLINT_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${FLINT_MPFR_LIBRARY};GMP::GMP;Threads::Threads")
endif()
mark_as_advanced(FLINT_INCLUDE_DIR FLINT_LIBRARY FLINT_MPFR_LIBRARY)
