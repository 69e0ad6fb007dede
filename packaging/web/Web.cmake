# The program in the browser: a static folder that any web server can host
# with no special headers (the program runs on one thread), made in
# WR_SITE_DIR (default: site/ in the build tree) by the target wr_site:
#
#   index.html               the page: title, icon, progress while loading,
#                            a message where the browser has no WebAssembly
#   wiener-rosenblueth.js    the program's loader and its .wasm
#   wiener-rosenblueth.wasm
#   qtloader.js              Qt's loader
#   icon-*.png, COPYING.txt  the program's icon, in the sizes the page and its
#                            installs ask for (make-icons.py draws the larger)
#   LiberationSans-*         the face the page draws its own texts in, and its licence
#   manifest.webmanifest     the page as an app a browser installs
#   service-worker.js        keeps the other files for use without the network,
#                            with their list and the build's hash (make-offline.py)
#
# and a ZIP of that folder beside it (wiener-rosenblueth-VERSION-web.zip).
# scripts/build-web.sh does all of it.

set(WR_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the browser build's folder is made")
get_filename_component(WR_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)

# The program, linked for the page (cmake/WebProgram.cmake), smallest.
wr_web_program(wiener-rosenblueth -Os)
# The face's copyright and licence go with it, in the page's folder, where the
# page also uses the face for what it draws itself (the windows' title bars).
find_file(WR_FONT_LICENCE copyright
          PATHS /usr/share/doc/fonts-liberation2 /usr/share/doc/fonts-liberation
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT WR_FONT_LICENCE)
  message(FATAL_ERROR "the copyright file of fonts-liberation2 was not found")
endif()

set(WR_TITLE "Модель Винера-Розенблюта")
set(WR_SHORT_TITLE "Винер-Розенблют")
# The page's background, the program's desktop; an installed app's too.
set(WR_PAGE_COLOUR "#3a6ea5")
configure_file(${CMAKE_CURRENT_LIST_DIR}/index.html.in ${CMAKE_BINARY_DIR}/web-page/index.html @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest.in ${CMAKE_BINARY_DIR}/web-page/manifest.webmanifest @ONLY)
# Both run on the build machine (python3 and python3-pil).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(wr_zip_name wiener-rosenblueth-${PROJECT_VERSION}-web)
add_custom_target(wr_site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/web-page/index.html
          ${CMAKE_BINARY_DIR}/web-page/manifest.webmanifest
          $<TARGET_FILE_DIR:wiener-rosenblueth>/wiener-rosenblueth.js
          $<TARGET_FILE_DIR:wiener-rosenblueth>/wiener-rosenblueth.wasm
          ${WR_QT_PREFIX}/plugins/platforms/qtloader.js ${WR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/icons/hicolor/32x32/apps/${WR_APP_ID}.png
          ${WR_SITE_DIR}/icon-32.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/icons/hicolor/256x256/apps/${WR_APP_ID}.png
          ${WR_SITE_DIR}/icon-256.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/COPYING ${WR_SITE_DIR}/COPYING.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${WR_WEB_FONTS_DIR}/LiberationSans-Regular.ttf ${WR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${WR_FONT_LICENCE} ${WR_SITE_DIR}/LiberationSans-LICENSE.txt
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make-icons.py ${WR_SITE_DIR}
  # Last, once every other file is in place.
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make-offline.py ${WR_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/${wr_zip_name}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${WR_SITE_DIR} ${CMAKE_BINARY_DIR}/${wr_zip_name}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${WR_SITE_DIR}/${wr_zip_name}.zip --format=zip ${wr_zip_name}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS wiener-rosenblueth ${CMAKE_BINARY_DIR}/web-page/index.html
          ${CMAKE_BINARY_DIR}/web-page/manifest.webmanifest
          ${CMAKE_CURRENT_LIST_DIR}/make-icons.py ${PROJECT_SOURCE_DIR}/data/icons/make-icon.py
          ${CMAKE_CURRENT_LIST_DIR}/make-offline.py ${CMAKE_CURRENT_LIST_DIR}/service-worker.js.in
  COMMENT "The folder for a web server, and its ZIP"
  VERBATIM)
