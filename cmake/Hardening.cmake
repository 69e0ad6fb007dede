# Builds the program the way Debian builds its packages: with the hardening
# flags `dpkg-buildflags` gives (stack protector, _FORTIFY_SOURCE, format
# checks). The compiler already makes a position-independent executable, and
# the installed program links with full RELRO and immediate binding.
#
# Included once from the top CMakeLists.txt after the program's folders, it
# hardens every library and executable made in src/model and src/app, so the
# program and the tests run the same code. Tools, tests and benchmarks keep
# their own flags.

set(WR_HARDENING_OPTIONS -fstack-protector-strong -Wformat -Werror=format-security)
# _FORTIFY_SOURCE needs an optimised build (glibc warns at -O0), and the
# sanitizers check the same calls themselves, better.
if(WR_SANITIZE)
  set(WR_HARDENING_DEFINITIONS)
else()
  set(WR_HARDENING_DEFINITIONS $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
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
  endforeach()
endforeach()
