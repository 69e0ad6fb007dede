# What makes a program of this project run in a page:
# wr_web_program(TARGET OPTIMISATION).
#
# Dialogs wait in event loops of their own, which in a browser means
# suspending the program and resuming it: asyncify, which every browser with
# WebAssembly runs (JSPI, which would need no rewriting of the program, is
# not yet in every browser, nor found by this Qt). Asyncify by itself
# instruments every function that may reach a suspension through an indirect
# call, nearly all of Qt; src/app/web/not-suspending.json names the code that
# is never on the stack when the program suspends (image, font and text
# libraries, painting, layout of text, style sheets and HTML, Qt's unused
# GPU code: none of them runs an event loop), found with ASYNCIFY_ADVISE,
# which is left uninstrumented: 0.9 MB less code. The help and the faces go
# into the page's own file system.
# A file of a Debian package, copied into a folder of the build tree that
# goes into the page's file system: wr_web_file(FOLDER NAME PACKAGE PLACES...).
function(wr_web_file folder name package)
  find_file(WR_WEB_FILE_${name} ${name} PATHS ${ARGN} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT WR_WEB_FILE_${name})
    message(FATAL_ERROR "${name} not found: install ${package}")
  endif()
  file(MAKE_DIRECTORY ${folder})
  configure_file(${WR_WEB_FILE_${name}} ${folder}/${name} COPYONLY)
endfunction()

# The face: Liberation Sans (SIL Open Font Licence), of Debian's
# fonts-liberation2, with Cyrillic letters and the designed face's widths.
set(WR_WEB_FONTS_DIR ${CMAKE_BINARY_DIR}/web-fonts)
wr_web_file(${WR_WEB_FONTS_DIR} LiberationSans-Regular.ttf fonts-liberation2
            /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation)

# Qt's own texts in Russian (context menus, the help viewer's menu): Debian's
# qt6-translations-l10n, in the page's file system where a qt.conf among the
# program's resources tells Qt to look.
set(WR_WEB_TRANSLATIONS_DIR ${CMAKE_BINARY_DIR}/web-translations)
wr_web_file(${WR_WEB_TRANSLATIONS_DIR} qtbase_ru.qm qt6-translations-l10n /usr/share/qt6/translations)
set(WR_WEB_QT_CONF_DIR ${CMAKE_BINARY_DIR}/web-qt-conf)
file(WRITE ${WR_WEB_QT_CONF_DIR}/qt.conf "[Paths]\nPrefix = /qt\nTranslations = translations\n")

function(wr_web_program target optimisation)
  qt_add_resources(${target} wr_web_qt_conf PREFIX /qt/etc BASE ${WR_WEB_QT_CONF_DIR}
                   FILES ${WR_WEB_QT_CONF_DIR}/qt.conf)
  target_link_options(${target} PRIVATE
    "SHELL:-s ASYNCIFY" "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
    "SHELL:-s ASYNCIFY_REMOVE=@${PROJECT_SOURCE_DIR}/src/app/web/not-suspending.json" ${optimisation}
    "SHELL:--embed-file ${WR_HELP_BUILD_DIR}@/help"
    "SHELL:--embed-file ${WR_WEB_FONTS_DIR}@/fonts"
    "SHELL:--embed-file ${WR_WEB_TRANSLATIONS_DIR}@/qt/translations"
    "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/app/web/deferred-calls.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/web/deferred-calls.js
               ${PROJECT_SOURCE_DIR}/src/app/web/not-suspending.json)
  add_dependencies(${target} wr_help_data)
endfunction()
