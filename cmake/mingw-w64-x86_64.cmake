# Cross-builds a Windows x86-64 console program with Debian's mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: its libstdc++ has std::thread (winpthreads,
# linked in statically like the rest).
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# scripts/setup-windows.sh fills this cache: GMP for Windows, and the specs
# file that links the Universal CRT, whose setlocale accepts ".UTF-8".
if(DEFINED ENV{FACTORIAL_CACHE})
  set(FACTORIAL_CACHE "$ENV{FACTORIAL_CACHE}")
else()
  set(FACTORIAL_CACHE "$ENV{HOME}/.cache/factorial")
endif()
if(NOT EXISTS "${FACTORIAL_CACHE}/ucrt-posix.specs")
  message(FATAL_ERROR "Run scripts/setup-windows.sh first: ${FACTORIAL_CACHE}/ucrt-posix.specs is missing")
endif()
set(CMAKE_C_FLAGS_INIT "-specs=${FACTORIAL_CACHE}/ucrt-posix.specs -D_UCRT")
set(CMAKE_CXX_FLAGS_INIT "-specs=${FACTORIAL_CACHE}/ucrt-posix.specs -D_UCRT")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${FACTORIAL_CACHE}/gmp-x86_64-w64-mingw32-ucrt-fat")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc, winpthreads and GMP
# linked in. Debian's winpthreads is built for msvcrt.dll and calls its
# _setjmp, which the Universal CRT's import library names __intrinsic_setjmp.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--defsym=_setjmp=__intrinsic_setjmp")
