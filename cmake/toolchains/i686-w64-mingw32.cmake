# Cross build of the 32-bit Windows target with Debian's mingw-w64 compilers.
# The posix thread model: the engine and the platform use std::thread and
# std::mutex, which GCC 12's win32 model does not provide.
#
# The libraries built by scripts/build-deps-windows are found through
# REELWICK_WIN_DEPS (a cache variable or the environment variable of that
# name), default ~/.cache/reelwick/win32-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(REELWICK_WIN_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${REELWICK_WIN_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REELWICK_WIN_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${REELWICK_WIN_TRIPLET}-windres)
# SSE2 arithmetic, as on x86-64, so that float results (audio mixing, gamma,
# colour) are the Linux build's to the bit; every 32-bit host machine of the
# target's age has it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

if(NOT REELWICK_WIN_DEPS)
  if(DEFINED ENV{REELWICK_WIN_DEPS})
    set(REELWICK_WIN_DEPS $ENV{REELWICK_WIN_DEPS})
  else()
    set(REELWICK_WIN_DEPS $ENV{HOME}/.cache/reelwick/win32-deps)
  endif()
endif()
set(REELWICK_WIN_DEPS ${REELWICK_WIN_DEPS} CACHE PATH "Prefix of the cross-built FFmpeg and expat")

set(CMAKE_FIND_ROOT_PATH /usr/${REELWICK_WIN_TRIPLET} ${REELWICK_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target's libraries only.
set(ENV{PKG_CONFIG_LIBDIR} ${REELWICK_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Tests and tools run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
