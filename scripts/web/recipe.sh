# The build steps of the web dependency cache, sourced by deps.sh with $work,
# $stage, $prefix, $jobs, $qt_src and $hwy_src set. Any change here rebuilds
# the cache.

toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# A folder shaped like an emscripten SDK around Debian's emscripten, as Qt
# asks for one: its .emscripten names the compiler's root inside it.
emsdk=$stage$prefix/emsdk
mkdir -p "$emsdk/upstream"
ln -s /usr/share/emscripten "$emsdk/upstream/emscripten"
{ cat /usr/share/emscripten/.emscripten; echo "EMSCRIPTEN_ROOT = emsdk_path + '/upstream/emscripten'"; } \
  > "$emsdk/.emscripten"
export EMSDK=$emsdk

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$stage$prefix")

# --- Qt ----------------------------------------------------------------------
# Static and single-threaded (a page needs no special headers), WASM SIMD128
# on, optimised for size. Only what the program uses: Core, Gui, Widgets, Test and the wasm
# platform, with Qt's bundled image, font and text libraries; OpenGL stays,
# as the wasm platform's backing store is built only with it. A unity build
# (eight sources a compiler run).
# The program's own patches of Qt's sources (qt-patches/; each says why),
# over Debian's.
for p in "$here"/qt-patches/*.patch; do
  patch -d "$qt_src" -p1 --forward --quiet <"$p" >&2
done
qt_features=(sql network dbus vulkan printsupport concurrent xml jpeg zstd icu glib
             pkg_config sql_sqlite thread)
# Left out besides, as the download's size is what matters in a page and
# nothing of the program, nor of the Qt it uses, reaches them: the widgets
# it has no use for (all item views and what is built on them: combo boxes,
# completers, the file, font, colour and input dialogs; dock widgets, tool
# bars, tab bars, status bars, MDI, graphics view, date and time editors,
# spin boxes, sliders but the scroll bar's own, and the rest), style sheets
# (nothing sets one), widget effects (the wasm theme turns them all off),
# animations (only those widgets and transient scroll bars animate), the
# text formats the help viewer never reads or writes (Markdown, ODF out;
# the help is HTML), XML and MIME types (those formats, file dialogs and
# icons from files without a suffix need them), image formats but PNG and
# XPM (drag and drop's cursors), QPicture, QMovie, PDF, undo stacks, item
# models, the tray, the session manager, the non-Gregorian calendars, shared
# memory, file watching, the command-line parser, and SHA-3's speed (the
# slower code gives the same digests).
qt_features+=(animation sha3_fast jalalicalendar hijricalendar mimetype xmlstream commandlineparser
              filesystemwatcher sharedmemory
              textodfwriter textmarkdownreader textmarkdownwriter movie gif ico imageformatplugin imageformat_bmp
              imageformat_ppm imageformat_xbm picture pdf systemtrayicon sessionmanager undocommand
              standarditemmodel filesystemmodel image_heuristic_mask image_text
              style_stylesheet effects itemviews datetimeedit calendarwidget dockwidget
              mdiarea graphicsview tabbar toolbox toolbar statusbar splitter splashscreen
              commandlinkbutton lcdnumber radiobutton spinbox dial progressbar groupbox
              keysequenceedit syntaxhighlighter colordialog filedialog fontdialog inputdialog
              errormessage wizard stackedwidget formlayout scroller sizegrip rubberband)
qt_options=(-DQT_UNITY_BUILD=ON -DFEATURE_wasm_simd128=ON -DFEATURE_optimize_size=ON)
for f in "${qt_features[@]}"; do qt_options+=(-DFEATURE_$f=OFF); done
for f in zlib png pcre2 freetype harfbuzz doubleconversion; do qt_options+=(-DFEATURE_system_$f=OFF); done
cmake -S "$qt_src" -B "$work/qt" "${cross[@]}" -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$(find /usr/lib -path "*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake" -print -quit)")")" \
  -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_testlib=ON -DFEATURE_widgets=ON "${qt_options[@]}" >&2
cmake --build "$work/qt" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/qt" >&2
echo "web deps: Qt built in $(((SECONDS - cache_started) / 60)) min" >&2

# --- Highway -----------------------------------------------------------------
# WASM SIMD128 (without it, Highway falls back to its scalar emulation).
cmake -S "$hwy_src" -B "$work/hwy" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
  -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_WARNINGS_ARE_ERRORS=OFF \
  -DCMAKE_CXX_FLAGS="-msimd128" >&2
cmake --build "$work/hwy" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/hwy" >&2

# --- GoogleTest ----------------------------------------------------------------
cmake -S /usr/src/googletest -B "$work/gtest" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
  -Dgtest_disable_pthreads=ON >&2
cmake --build "$work/gtest" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/gtest" >&2
