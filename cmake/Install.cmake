# Where an install puts things, by Debian's conventions: the tool in the
# binary folder, the module and the host libraries it shares with the tool in
# a reelwick/ folder of the (multiarch) library folder, the man page, the
# default rule documents and the host developer's guide and example under
# share/, and the C header a host is written against under include/.
# Debian keeps libraries in the multiarch folder whatever the prefix;
# GNUInstallDirs picks it only for a /usr prefix, and the package's prefix
# is chosen after configuring.
if(WIN32)
  # The zip is one folder: Reelwick.dll and reelwick.exe, each one file
  # (everything they need is linked in), the tool finding the module beside
  # itself, and the host developer's header, guide and example.
  install(TARGETS reelwick_tool reelwick RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/include/reelwick/host_api.h ${PROJECT_SOURCE_DIR}/docs/hosting.md
    ${PROJECT_SOURCE_DIR}/examples/minimal_host.c DESTINATION doc)
  return()
endif()

if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

set(REELWICK_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/reelwick)
# Debian keeps a package's documents under the package's name.
set(REELWICK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/reelwick)

# The tool finds an installed module relative to its own path, so a staged
# install (DESTDIR, a package unpacked into any folder) works as well as one
# in place.
file(RELATIVE_PATH REELWICK_TOOL_TO_MODULEDIR
  /root/${CMAKE_INSTALL_BINDIR} /root/${REELWICK_INSTALL_MODULEDIR})
set(REELWICK_INSTALLED_MODULE "${REELWICK_TOOL_TO_MODULEDIR}/reelwick.so")
target_compile_definitions(reelwick_host PRIVATE
  REELWICK_INSTALLED_MODULE="${REELWICK_INSTALLED_MODULE}")

set_target_properties(reelwick_tool PROPERTIES
  INSTALL_RPATH "$ORIGIN/${REELWICK_TOOL_TO_MODULEDIR}")
set_target_properties(reelwick reelwick_platform reelwick_media PROPERTIES
  INSTALL_RPATH "$ORIGIN")

install(TARGETS reelwick_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS reelwick LIBRARY DESTINATION ${REELWICK_INSTALL_MODULEDIR})
install(TARGETS reelwick_platform reelwick_media
  LIBRARY DESTINATION ${REELWICK_INSTALL_MODULEDIR} NAMELINK_SKIP)
# What a host developer needs: the C header, the guide and the example.
install(FILES ${PROJECT_SOURCE_DIR}/include/reelwick/host_api.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/reelwick)
install(FILES ${PROJECT_SOURCE_DIR}/docs/hosting.md DESTINATION ${REELWICK_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal_host.c DESTINATION ${REELWICK_INSTALL_DOCDIR}/examples)

if(CMAKE_CROSSCOMPILING)
  # The generated pages below need the built tool to run on this machine.
  return()
endif()

# The man page and the default rule documents come from the built tool: the
# man page from the same table as `reelwick help`, the rule documents from
# what the plug-in writes when it starts with none (the defaults it would
# apply), so neither can say something the code does not do.
set(REELWICK_GENERATED_SHARE ${PROJECT_BINARY_DIR}/share)
set(REELWICK_MAN_PAGE ${REELWICK_GENERATED_SHARE}/man/man1/reelwick.1)
set(REELWICK_RULE_PREFS ${REELWICK_GENERATED_SHARE}/rules-work/Host/Prefs)
set(REELWICK_RULE_DOCS
  ${REELWICK_GENERATED_SHARE}/rules-work/Common/StratavueQTDepthRulesMk4.xml
  ${REELWICK_GENERATED_SHARE}/rules-work/Common/StratavueQTGammaRulesMk4.xml)
add_custom_command(OUTPUT ${REELWICK_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REELWICK_GENERATED_SHARE}/man/man1
  COMMAND $<TARGET_FILE:reelwick_tool> help --man > ${REELWICK_MAN_PAGE}
  DEPENDS reelwick_tool reelwick
  COMMENT "Writing the man page from the tool's help table"
  VERBATIM)
add_custom_command(OUTPUT ${REELWICK_RULE_DOCS}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${REELWICK_GENERATED_SHARE}/rules-work
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REELWICK_RULE_PREFS}
  COMMAND ${CMAKE_COMMAND} -E env REELWICK_PREF_DIR=${REELWICK_RULE_PREFS}
          $<TARGET_FILE:reelwick_tool> startup > ${REELWICK_GENERATED_SHARE}/rules-work/startup.txt
  DEPENDS reelwick_tool reelwick
  COMMENT "Writing the default rule documents as the plug-in writes them"
  VERBATIM)
# Debian installs manual pages and changelogs compressed, with gzip's
# best ratio and without the name and time stamp (-n), so the same sources
# make the same package.
find_program(REELWICK_GZIP gzip REQUIRED)
set(REELWICK_MAN_PAGE_GZ ${REELWICK_MAN_PAGE}.gz)
add_custom_command(OUTPUT ${REELWICK_MAN_PAGE_GZ}
  COMMAND ${REELWICK_GZIP} -9n -c ${REELWICK_MAN_PAGE} > ${REELWICK_MAN_PAGE_GZ}
  DEPENDS ${REELWICK_MAN_PAGE}
  VERBATIM)
set(REELWICK_CHANGELOG_GZ ${REELWICK_GENERATED_SHARE}/doc/changelog.Debian.gz)
add_custom_command(OUTPUT ${REELWICK_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REELWICK_GENERATED_SHARE}/doc
  COMMAND ${REELWICK_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/deb/changelog > ${REELWICK_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/deb/changelog
  VERBATIM)
add_custom_target(reelwick_share ALL
  DEPENDS ${REELWICK_MAN_PAGE} ${REELWICK_MAN_PAGE_GZ} ${REELWICK_CHANGELOG_GZ} ${REELWICK_RULE_DOCS})

install(FILES ${REELWICK_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${REELWICK_CHANGELOG_GZ} ${PROJECT_SOURCE_DIR}/packaging/deb/copyright
  DESTINATION ${REELWICK_INSTALL_DOCDIR})
install(FILES ${REELWICK_RULE_DOCS} DESTINATION ${CMAKE_INSTALL_DATADIR}/reelwick/rules)
