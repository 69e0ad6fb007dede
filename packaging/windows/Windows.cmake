# The Windows program's folder, which the installer and the portable ZIP are
# both made from: the program; Qt's libraries and the two plugins it loads
# (the Windows platform and its native style); the compiler's run-time
# libraries; Qt's Russian texts; qt.conf, which tells Qt that all of it lies
# beside the program; the help; the licence.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
#   cmake --build build-windows && cd build-windows && cpack -G "NSIS64;ZIP"
#
# (scripts/build-windows.sh does all of it.)

get_filename_component(WR_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
foreach(dll Qt6Core Qt6Gui Qt6Widgets)
  install(FILES ${WR_QT_PREFIX}/bin/${dll}.dll DESTINATION .)
endforeach()
install(FILES ${WR_QT_PREFIX}/plugins/platforms/qwindows.dll DESTINATION platforms)
# Qt 6.7 and later keep Windows' own styles (Vista's and 11's) in one plugin.
install(FILES ${WR_QT_PREFIX}/plugins/styles/qmodernwindowsstyle.dll DESTINATION styles)
# Only for the upgrade test's older release: a file of its own that this one
# no longer has (as a release built from Qt 6.4 had that Qt's style plugin),
# which an upgrade must remove.
option(WR_PACKAGE_RETIRED_FILE "Pack a file that only an older release had (upgrade test)" OFF)
mark_as_advanced(WR_PACKAGE_RETIRED_FILE)
if(WR_PACKAGE_RETIRED_FILE)
  install(FILES ${WR_QT_PREFIX}/plugins/styles/qmodernwindowsstyle.dll DESTINATION styles
          RENAME qwindowsvistastyle.dll)
endif()

# What every MinGW-w64 program built with C++ exceptions, threads and the stack
# protector loads, from the compiler that built it.
set(WR_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" ABSOLUTE)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's ${dll} was not found")
  endif()
  list(APPEND WR_MINGW_RUNTIME ${path})
endforeach()
install(FILES ${WR_MINGW_RUNTIME} DESTINATION .)

# Qt's own texts in Russian: the file the Linux program takes from the
# system, of the same Qt version.
find_file(WR_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT WR_QTBASE_RU)
  message(FATAL_ERROR "qtbase_ru.qm not found: install qt6-translations-l10n")
endif()
install(FILES ${WR_QTBASE_RU} DESTINATION translations)
file(WRITE ${CMAKE_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
install(FILES ${CMAKE_BINARY_DIR}/qt.conf DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION . RENAME COPYING.txt)

# The program's folder, written out in the build tree too, for a look at it
# without packing: cmake --install build-windows --prefix DIR does the same.

# --- Packages: a 64-bit NSIS installer and a portable ZIP ----------------------
set(CPACK_PACKAGE_NAME wiener-rosenblueth)
set(CPACK_PACKAGE_VENDOR "Wiener-Rosenblueth model developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Simulator of an excitable medium")
set(CPACK_PACKAGE_VERSION ${WR_PACKAGE_VERSION})
set(CPACK_PACKAGE_FILE_NAME wiener-rosenblueth-${WR_PACKAGE_VERSION}-win64)
# Files at the top of the package: the ZIP holds one folder of that name, the
# installer fills its install folder.
set(CPACK_PACKAGING_INSTALL_PREFIX "")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Wiener-Rosenblueth")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Wiener-Rosenblueth")
# The Start menu's folder and entry, named as the program's window.
set(CPACK_NSIS_PACKAGE_NAME "Модель Винера-Розенблюта")
set(CPACK_NSIS_DISPLAY_NAME "Модель Винера-Розенблюта")
set(CPACK_PACKAGE_EXECUTABLES wiener-rosenblueth "Модель Винера-Розенблюта")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME wiener-rosenblueth.exe)
set(CPACK_NSIS_MUI_ICON ${WR_ICO})
set(CPACK_NSIS_MUI_UNIICON ${WR_ICO})
# A 64-bit installer (its registry view and $PROGRAMFILES64 are the program's)
# with Unicode texts. Installed over an earlier version, it first runs that
# version's uninstaller, so that no file of the old one stays beside the new
# (a silent install answers its question with yes).
# CMake's own NSIS template, with one line more: it names no target, and
# makensis would make a 32-bit ANSI installer.
set(wr_template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${wr_template} wr_nsis)
string(REGEX REPLACE "\n([ \t]*Name \"@CPACK_NSIS_PACKAGE_NAME@\")" "\n  Target amd64-unicode\n\\1" wr_nsis "${wr_nsis}")
if(NOT wr_nsis MATCHES "Target amd64-unicode")
  message(FATAL_ERROR "No place for the installer's target in ${wr_template}")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/nsis-template/NSIS.template.in "${wr_nsis}")
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis-template)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# CMake's uninstaller removes the vendor's key only while it is empty, and
# before it removes the program's key below it: without these lines the
# vendor's empty key would stay behind.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'\nDeleteRegKey /ifempty SHCTX 'Software\\\\${CPACK_PACKAGE_VENDOR}'")
set(CPACK_GENERATOR "NSIS64;ZIP")
include(CPack)
