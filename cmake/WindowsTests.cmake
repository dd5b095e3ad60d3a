# The tests of the Windows build, run under Wine (the toolchain's emulator):
# the programs that go through the loaded module, the platform layer's own
# tests and the run-time check of the host records' offsets. GoogleTest is
# built from Debian's sources for the target.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
