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
set(WR_WINDOWS_RC ${CMAKE_BINARY_DIR}/wiener-rosenblueth.rc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/wiener-rosenblueth.rc.in ${WR_WINDOWS_RC} @ONLY)
set_source_files_properties(${WR_WINDOWS_RC} PROPERTIES OBJECT_DEPENDS ${WR_ICO})
