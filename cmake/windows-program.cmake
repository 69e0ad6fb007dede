# The toolchain for the program's own Windows build: the MinGW-w64 one, with
# the dependency cache (Qt, Highway, GoogleTest; WR_WINDOWS_DEPS) searched as
# a root of its own beside the MinGW tree.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WR_WINDOWS_DEPS)
if(NOT WR_WINDOWS_DEPS)
  message(FATAL_ERROR "WR_WINDOWS_DEPS: the folder of the Windows dependency cache")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${WR_WINDOWS_DEPS})
list(APPEND CMAKE_PREFIX_PATH ${WR_WINDOWS_DEPS})
