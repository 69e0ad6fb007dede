# The build steps of the Windows dependency cache, sourced by deps.sh with
# $work, $stage, $prefix, $jobs, $toolchain, $qt_src and $hwy_src set. Any
# change here rebuilds the cache.

# -O2 rather than CMake's -O3 for Release: about as fast a program, a
# shorter build.
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$stage$prefix")

# --- Qt ----------------------------------------------------------------------
# Only what the program uses: Core, Gui, Widgets, Test and the Windows
# plugins, with Qt's bundled image, font and text libraries; built as a unity
# build (eight sources a compiler run), which about halves the time. Qt 6.8's
# Windows font database needs DirectWrite 3, and that comes with Direct2D: both
# stay on, as Qt has them by default. Tablet events need Wintab headers that
# Debian's repack removes.
qt_features=(sql network dbus vulkan printsupport concurrent xml jpeg zstd icu glib
             pkg_config tabletevent sql_sqlite)
# No OpenGL of any kind (INPUT_opengl, not the feature: the dynamic OpenGL
# of the Windows platform plugin follows only the input).
qt_options=(-DINPUT_opengl=no -DQT_UNITY_BUILD=ON)
for f in "${qt_features[@]}"; do qt_options+=(-DFEATURE_$f=OFF); done
for f in zlib png pcre2 freetype harfbuzz doubleconversion; do qt_options+=(-DFEATURE_system_$f=OFF); done
cmake -S "$qt_src" -B "$work/qt" "${cross[@]}" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$(find /usr/lib -path "*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake" -print -quit)")")" \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_testlib=ON -DFEATURE_widgets=ON "${qt_options[@]}" >&2
nice -n 5 cmake --build "$work/qt" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/qt" >&2
echo "windows deps: Qt built in $(((SECONDS - started) / 60)) min" >&2

# --- Highway -----------------------------------------------------------------
# GCC may keep AVX values on Windows' 16-byte-aligned stack with aligned
# moves; the assembler turns every such move into its unaligned form.
cmake -S "$hwy_src" -B "$work/hwy" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
  -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_WARNINGS_ARE_ERRORS=OFF \
  -DCMAKE_CXX_FLAGS="-Wa,-muse-unaligned-vector-move" >&2
cmake --build "$work/hwy" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/hwy" >&2

# --- GoogleTest ----------------------------------------------------------------
cmake -S /usr/src/googletest -B "$work/gtest" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
  -DCMAKE_CXX_FLAGS="-Wa,-muse-unaligned-vector-move" >&2
cmake --build "$work/gtest" -j "$jobs" >&2
DESTDIR=$stage cmake --install "$work/gtest" >&2

