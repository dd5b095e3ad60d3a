# A Debian package of what `cmake --install` puts in place. Its
# dependencies are worked out by dpkg-shlibdeps from the libraries the tool
# and the module link (Debian's FFmpeg, expat and C++ runtime packages), so
# they follow whatever FFmpeg the build used; the host libraries installed
# beside the module are the package's own.
set(CPACK_PACKAGE_NAME reelwick)
set(CPACK_PACKAGE_VENDOR "Reelwick")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media importer plug-in for video editing hosts, with its reference tool")
# Lines of the long description stay under 80 columns, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION "Reelwick is an importer module that editing hosts load to open QuickTime
movies, MP4-family files and DV streams. The package holds the module, the
reelwick tool that drives it as a host does, its man page, the default codec
rule documents, and a guide, a C header and an example for host developers.")
set(CPACK_PACKAGE_CONTACT "Reelwick developers <reelwick@localhost>")
# Debian ships binaries stripped (their debug information belongs in a
# separate -dbgsym package).
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The Windows build packs Reelwick.dll, the FFmpeg DLLs and reelwick.exe
  # into one zip of one folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first packaging of this version; it matches packaging/deb/changelog,
# whose name (changelog.Debian) is the one for a package with a revision.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The module and its host libraries live in a private folder, which
# dpkg-shlibdeps must be told about or it looks for a package that
# provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
