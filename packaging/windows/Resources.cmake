# The Windows resources of the program: its icon, packed from the same PNG
# pictures as the window icon, and its version information.
set(WR_ICO ${CMAKE_BINARY_DIR}/wiener-rosenblueth.ico)
set(WR_ICO_SIZES 16 24 32 48 64 128 256)
set(wr_pngs)
foreach(size IN LISTS WR_ICO_SIZES)
  list(APPEND wr_pngs
       ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/${WR_APP_ID}.png)
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${WR_ICO}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico.py ${WR_ICO} ${wr_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico.py ${wr_pngs}
  COMMENT "Packing the program's icon"
  VERBATIM)
set(WR_TITLE "Модель Винера-Розенблюта")
# The version the program's version information and its packages carry: the
# project's, unless WR_PACKAGE_VERSION names another (the upgrade test makes
# an older release of the same program that way).
if(NOT WR_PACKAGE_VERSION)
  set(WR_PACKAGE_VERSION ${PROJECT_VERSION})
endif()
if(NOT WR_PACKAGE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "WR_PACKAGE_VERSION: ${WR_PACKAGE_VERSION} is not MAJOR.MINOR.PATCH")
endif()
set(WR_VERSION_MAJOR ${CMAKE_MATCH_1})
set(WR_VERSION_MINOR ${CMAKE_MATCH_2})
set(WR_VERSION_PATCH ${CMAKE_MATCH_3})
# Both for the packages, made at the top.
set(WR_PACKAGE_VERSION ${WR_PACKAGE_VERSION} PARENT_SCOPE)
set(WR_ICO ${WR_ICO} PARENT_SCOPE)
set(WR_WINDOWS_RC ${CMAKE_BINARY_DIR}/wiener-rosenblueth.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/wiener-rosenblueth.rc.in ${WR_WINDOWS_RC} @ONLY)
set_source_files_properties(${WR_WINDOWS_RC} PROPERTIES OBJECT_DEPENDS ${WR_ICO})
