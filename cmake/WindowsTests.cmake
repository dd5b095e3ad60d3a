# The tests of the Windows build, run under Wine (the toolchain's emulator):
# the programs that go through the loaded module, the platform layer's own
# tests and the run-time check of the host records' offsets. GoogleTest is
# built from Debian's sources for the target.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# The host records, read and written by the running 32-bit program: every
# header of plugin/hostsdk/ that holds records.
file(GLOB REELWICK_HOSTSDK_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/plugin/hostsdk/*.h)
set(layout_text "// generated: includes every host SDK header\n#pragma once\n")
foreach(header ${REELWICK_HOSTSDK_HEADERS})
  string(APPEND layout_text "#include \"${header}\"\n")
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/windows-tests/AllHostRecords.h CONTENT "${layout_text}")
add_executable(runtime_layout_tests ${PROJECT_SOURCE_DIR}/tests/layout/RuntimeLayoutTest.cpp)
target_include_directories(runtime_layout_tests PRIVATE ${PROJECT_BINARY_DIR}/windows-tests ${PROJECT_SOURCE_DIR})
target_link_libraries(runtime_layout_tests PRIVATE reelwick_warnings GTest::gtest_main)
gtest_discover_tests(runtime_layout_tests DISCOVERY_TIMEOUT 120)

# The platform layer's own tests, on its Win32 side.
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_BINARY_DIR}/tests/platform)

# The module loaded by the 32-bit host, through its entry point.
add_executable(module_tests ${PROJECT_SOURCE_DIR}/tests/entry/ModuleTest.cpp)
target_link_libraries(module_tests PRIVATE reelwick_warnings reelwick_host reelwick_media GTest::gtest_main)
# Reelwick.dll carries its own engine (it is one file), so the cases that
# reach the module's engine through this program's are the Linux build's.
target_compile_definitions(module_tests PRIVATE REELWICK_MODULE_PATH="$<TARGET_FILE:reelwick>"
                                               REELWICK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                               REELWICK_MODULE_OWN_ENGINE=1)
add_dependencies(module_tests reelwick)
gtest_discover_tests(module_tests DISCOVERY_TIMEOUT 120)

# The write selectors are checked through the tool against the Linux build
# (scripts/compare-windows-tool): their tests here ask ffprobe, a Linux
# program, about the files.

# The DLL's own resources, compiled by windres, against the module's table.
add_executable(dll_resources_tests ${PROJECT_SOURCE_DIR}/tests/windows/DllResourcesTest.cpp)
target_link_libraries(dll_resources_tests PRIVATE reelwick_warnings reelwick_plugin_core GTest::gtest_main)
target_compile_definitions(dll_resources_tests PRIVATE REELWICK_MODULE_PATH="$<TARGET_FILE:reelwick>")
add_dependencies(dll_resources_tests reelwick)
gtest_discover_tests(dll_resources_tests DISCOVERY_TIMEOUT 120)
