# Shared warning set; CI turns them into errors.
add_library(reelwick_warnings INTERFACE)
target_compile_options(reelwick_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)
if(REELWICK_WERROR)
  target_compile_options(reelwick_warnings INTERFACE -Werror)
endif()
# GCC 12's optimisers report overlapping and out-of-bounds copies inside
# libstdc++'s string concatenation and std::vector::insert once those are
# inlined (known false positives of its -Wrestrict, -Warray-bounds and
# -Wstringop-overread); they say nothing about this project's code, and the
# sanitizer build checks every access at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(reelwick_warnings INTERFACE -Wno-restrict -Wno-array-bounds -Wno-stringop-overread)
endif()
# The Windows build speaks the POSIX file calls through the platform's
# Win32 layer, included before every C++ source of the project.
if(WIN32)
  target_compile_options(reelwick_warnings INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/platform/win32/PosixOnWin32.h>")
endif()
if(WIN32)
  target_include_directories(reelwick_warnings INTERFACE ${PROJECT_SOURCE_DIR}/platform/win32/compat)
endif()
