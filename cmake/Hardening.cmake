# Builds the program the way the Debian release at hand builds its packages:
# with the hardening flags its `dpkg-buildflags` gives (stack protector,
# _FORTIFY_SOURCE, format checks, and whatever the release adds, such as
# control-flow protection on Debian 13), and links it with full RELRO and
# immediate binding. Without dpkg-buildflags it keeps the flags Debian 12
# gives. The compiler already makes a position-independent executable.
#
# Included once from the top CMakeLists.txt after the program's folders, it
# hardens every library and executable made in src/model and src/app, so the
# program and the tests run the same code. Tools, tests and benchmarks keep
# their own flags.

# In the browser the program is a WebAssembly module in the browser's
# sandbox: no native image to harden.
if(EMSCRIPTEN)
  return()
endif()

set(WR_HARDENING_OPTIONS -fstack-protector-strong -Wformat -Werror=format-security)
set(WR_HARDENING_FORTIFY _FORTIFY_SOURCE=2)
set(WR_HARDENING_LINK -Wl,-z,relro)

find_program(WR_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(WR_DPKG_BUILDFLAGS)
if(WIN32)
  # Debian's flags are for ELF. A Windows program gets the same stack
  # protector and checks, and the PE image's own: relocatable (ASLR) with
  # 64-bit entropy, data not executable (DEP).
  set(WR_HARDENING_LINK -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va -fstack-protector-strong)
elseif(WR_DPKG_BUILDFLAGS)
  function(wr_buildflags variable out)
    execute_process(COMMAND ${WR_DPKG_BUILDFLAGS} --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  wr_buildflags(CXXFLAGS wr_cxxflags)
  wr_buildflags(CPPFLAGS wr_cppflags)
  wr_buildflags(LDFLAGS wr_ldflags)

  # The build type keeps choosing optimisation and debug information, and
  # paths in the debug information stay as they are.
  set(WR_HARDENING_OPTIONS)
  set(WR_HARDENING_FORTIFY)
  foreach(flag IN LISTS wr_cxxflags wr_cppflags)
    if(flag MATCHES "^-D(_FORTIFY_SOURCE=.*)$")
      set(WR_HARDENING_FORTIFY ${CMAKE_MATCH_1})
    elseif(NOT flag MATCHES "^-(O.*|g.*|f.*prefix-map=.*)$")
      list(APPEND WR_HARDENING_OPTIONS ${flag})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES WR_HARDENING_OPTIONS)
  set(WR_HARDENING_LINK ${wr_ldflags})
endif()
# Immediate binding as well, which dpkg-buildflags gives only on request.
if(NOT WIN32)
  list(APPEND WR_HARDENING_LINK -Wl,-z,now)
endif()
list(REMOVE_DUPLICATES WR_HARDENING_LINK)
message(STATUS "Hardening: ${WR_HARDENING_OPTIONS} ${WR_HARDENING_FORTIFY}; linking ${WR_HARDENING_LINK}")

# _FORTIFY_SOURCE needs an optimised build (glibc warns at -O0), and the
# sanitizers check the same calls themselves, better.
if(WR_SANITIZE OR NOT WR_HARDENING_FORTIFY)
  set(WR_HARDENING_DEFINITIONS)
else()
  set(WR_HARDENING_DEFINITIONS $<$<NOT:$<CONFIG:Debug>>:${WR_HARDENING_FORTIFY}>)
endif()

get_property(wr_subdirs DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(wr_dir IN LISTS wr_subdirs)
  if(NOT wr_dir MATCHES "/src/(model|app)$")
    continue()
  endif()
  get_property(wr_targets DIRECTORY ${wr_dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(wr_target IN LISTS wr_targets)
    get_target_property(wr_type ${wr_target} TYPE)
    if(wr_type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      target_compile_options(${wr_target} PRIVATE ${WR_HARDENING_OPTIONS})
      target_compile_definitions(${wr_target} PRIVATE ${WR_HARDENING_DEFINITIONS})
    endif()
    if(wr_type STREQUAL "EXECUTABLE")
      target_link_options(${wr_target} PRIVATE ${WR_HARDENING_LINK})
    elseif(WIN32)
      # MinGW's stack protector lives in a library of its own (libssp), which
      # whatever links this code needs too: the tests, the tools.
      target_link_options(${wr_target} INTERFACE -fstack-protector-strong)
    endif()
  endforeach()
endforeach()
