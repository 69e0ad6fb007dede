# Documents that go with every install (copyright, changelog, manual page), and the Debian package:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   cd build && cpack -G DEB
# The program looks for its help under the prefix it was configured with, so a
# package must come from a build configured for the prefix it installs to.

set(WR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/wiener-rosenblueth)
# Debian keeps changelogs compressed, without a time stamp in the gzip header.
# The package's version has a Debian revision, so its changelog is the Debian
# changelog.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/wiener-rosenblueth.1.gz
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/wiener-rosenblueth.1
          > ${CMAKE_BINARY_DIR}/wiener-rosenblueth.1.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/wiener-rosenblueth.1
  COMMENT "Compressing the manual page")
add_custom_target(wr_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/changelog.Debian.gz ${CMAKE_BINARY_DIR}/wiener-rosenblueth.1.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${WR_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/wiener-rosenblueth.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Lintian reads its overrides only from the system's /usr. The override for
# AppStream's homepage complaint goes in only where the release's lintian has
# that tag: an older one rejects an override of a tag it does not know.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides wr_overrides)
  find_program(WR_LINTIAN_EXPLAIN lintian-explain-tags)
  mark_as_advanced(WR_LINTIAN_EXPLAIN)
  if(WR_LINTIAN_EXPLAIN)
    execute_process(COMMAND ${WR_LINTIAN_EXPLAIN} appstream-metadata-validation-failed
                    RESULT_VARIABLE wr_explain_status OUTPUT_QUIET ERROR_QUIET)
    if(wr_explain_status EQUAL 0)
      file(READ ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-appstream wr_more)
      string(APPEND wr_overrides "${wr_more}")
    endif()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lintian-overrides CONTENT "${wr_overrides}" @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME wiener-rosenblueth)
endif()

set(CPACK_PACKAGE_NAME wiener-rosenblueth)
set(CPACK_PACKAGE_VENDOR "Wiener-Rosenblueth model developers")
set(CPACK_PACKAGE_CONTACT
    "Seed c2673e3d maintainers <maintainers@users.noreply.c-seed-c2673e3d.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of an excitable medium")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision; packaging/changelog names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins are loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's Wayland platform plugin, so a Wayland session runs the program natively
# rather than through Xwayland; Qt's Russian translation, so Qt's own texts
# (context menus and the like) speak the program's language; without it they
# stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"An interactive simulator of the Wiener-Rosenblueth cellular automaton, a
model of an excitable medium such as heart muscle or nerve tissue. Each
point of a grid of up to 501 x 501 points rests, is excited or is
refractory. Set the parameters, place pacemakers, mark points or lay down
a half-wave that curls into a spiral wave, then run the simulation and
watch the grid, coloured by phase.

The program's texts and its help are in Russian.")

include(CPack)
