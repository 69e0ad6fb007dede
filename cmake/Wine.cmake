# Programs of a Windows build that run at build and test time (the help's
# picture tool, every test) run under Wine: CMake puts this wrapper before
# each, and it gives them the compiler's and Qt's DLLs and a Wine prefix of
# the build's own. Qt's Russian texts for the tests come from the system's
# translations, through a qt.conf beside the tests.
find_program(WR_WINE wine REQUIRED)
mark_as_advanced(WR_WINE)
set(wr_dirs)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(dir "${dir}" ABSOLUTE)
  list(APPEND wr_dirs ${dir})
endforeach()
if(WR_BUILD_APP)
  get_filename_component(wr_qt_prefix "${Qt6_DIR}/../../.." ABSOLUTE)
  list(APPEND wr_dirs ${wr_qt_prefix}/bin)
  file(WRITE ${CMAKE_BINARY_DIR}/tests/qt.conf
       "[Paths]\nPrefix = Z:${wr_qt_prefix}\nTranslations = Z:/usr/share/qt6/translations\n")
endif()
# Windows paths: the Linux file system is Wine's drive Z:.
set(WR_WINE_PATH)
foreach(dir IN LISTS wr_dirs)
  string(REPLACE "/" "\\" dir "Z:${dir}")
  string(APPEND WR_WINE_PATH "${dir};")
endforeach()
set(WR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
