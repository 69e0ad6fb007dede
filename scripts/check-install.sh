#!/usr/bin/env bash
# Checks the install: configures the given build folder (default: build) for
# the prefix /usr, installs into a staging folder, checks that every file is
# there and valid and that the installed program looks for its help where it
# was installed, then builds the Debian package, lists it, checks that its
# program is built hardened and runs lintian.
# As root, with the package not already installed, it also installs the
# package, checks its files, runs the end-to-end test on the installed
# program and purges the package again.
#
#   bash scripts/check-install.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build}")
prefix=/usr
id=io.github.wiener_rosenblueth.WienerRosenblueth
stage=$build/stage
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "== Install into $stage (prefix $prefix)"
# Only the start-up of the installed program depends on the prefix, so
# reconfiguring an existing build folder rebuilds one file.
cmake -S . -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" --target wiener-rosenblueth-installed wr_help_data wr_docs -j "$(nproc)"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
root=$stage$prefix

expected=(
  bin/wiener-rosenblueth
  share/wiener-rosenblueth/Tib.hlp
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/doc/wiener-rosenblueth/copyright
  share/doc/wiener-rosenblueth/changelog.Debian.gz
  share/lintian/overrides/wiener-rosenblueth
  share/man/man1/wiener-rosenblueth.1.gz
)
sizes=(16 24 32 48 64 128 256)
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x${n}/apps/$id.png"); done
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "missing or empty: $prefix/$f"
done
[ -x "$root/bin/wiener-rosenblueth" ] || fail "the program is not executable"
outside=$(find "$stage" -type f ! -path "$root/*")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# Every PNG is the size its folder names.
for n in "${sizes[@]}"; do
  png=$root/share/icons/hicolor/${n}x${n}/apps/$id.png
  file "$png" | grep -q "PNG image data, $n x $n," || fail "not a ${n}x$n PNG: $png"
done

# All the help data of the build tree, generated pictures included, is installed.
diff -r "$build/share/wiener-rosenblueth" "$root/share/wiener-rosenblueth" \
  || fail "the installed help data differs from the build tree's"
cmp -s help/Tib.hlp "$root/share/wiener-rosenblueth/Tib.hlp" \
  || fail "the installed help file is not help/Tib.hlp"

# The help path is compiled in as a UTF-16 string literal.
help_path=$prefix/share/wiener-rosenblueth/Tib.hlp
strings -el "$root/bin/wiener-rosenblueth" | grep -qxF "$help_path" \
  || fail "the installed program does not look for its help at $help_path"
if strings -el "$root/bin/wiener-rosenblueth" | grep -qF "$build"; then
  fail "the installed program refers to the build folder $build"
fi

desktop=$root/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
grep -qx "Exec=wiener-rosenblueth" "$desktop" || fail "the desktop entry does not start the program"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx "Name=Модель Винера-Розенблюта" "$desktop" || fail "the desktop entry's name"
metainfo=$root/share/metainfo/$id.metainfo.xml
# The program has no web site, and no address may be made up for one.
# AppStream 1.0 asks for a homepage (url-homepage-missing); that one complaint
# is turned into a note, where the validator knows it (older ones neither know
# the tag nor ask for a homepage). Everything else must validate cleanly.
as_options=(--no-net)  # no network in CI
as_probe=$(appstreamcli validate --no-net --override=url-homepage-missing=info "$metainfo" 2>&1 || true)
grep -q "'url-homepage-missing' is not recognized" <<<"$as_probe" \
  || as_options+=(--override=url-homepage-missing=info)
appstreamcli validate "${as_options[@]}" "$metainfo" || fail "appstreamcli validate: $id.metainfo.xml"
# The whole tree, as lintian has it validated.
appstreamcli validate-tree "${as_options[@]}" "$root" >/dev/null \
  || fail "appstreamcli validate-tree: $root"
# The program has no web site or published screenshot yet: no address may
# point anywhere.
if grep -niF http "$metainfo"; then
  fail "the metainfo carries a web address"
fi

echo "== Debian package"
rm -f "$build"/wiener-rosenblueth_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/wiener-rosenblueth_*.deb)
dpkg-deb -I "$deb" | grep -E '^ (Package|Version|Section|Maintainer|Depends|Recommends):'
dpkg-deb -c "$deb"
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$version" = "$changelog_version" ] \
  || fail "the package is version $version, its changelog's entry $changelog_version"
dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "the package does not recommend qt6-wayland"
dpkg-deb -f "$deb" Recommends | grep -qw qt6-translations-l10n \
  || fail "the package does not recommend qt6-translations-l10n"
# The package holds exactly the staged files.
diff <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort) \
     <(cd "$stage" && find . -type f | sed 's|^\.||' | sort) \
  || fail "the package's files differ from the staged install"
# The packaged program is built as this release builds its packages: with
# the hardening flags of its dpkg-buildflags, PIE, full RELRO and immediate
# binding. hardening-check leaves out only what cannot pass here:
# - fortify: the program's memcpy, memmove and memset write to buffers whose
#   size is known only at run time, so fortifying leaves no checked call for
#   it to find; the compile commands below show _FORTIFY_SOURCE instead;
# - control-flow protection where the release's flags do not turn it on, or
#   where the C library's start files, linked into every program, carry no
#   IBT/SHSTK marking (as on Debian 13: its own programs are unmarked too),
#   since the linker marks a program only when every object it joins is;
# - branch protection, an arm64 feature, on any other architecture.
unpacked=$build/deb-contents
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
hc_help=$(hardening-check --help 2>&1 || true)
hc_skip=(--nofortify)
if ! dpkg-buildflags --get CXXFLAGS | grep -q -- -fcf-protection \
   || ! readelf -n "$(g++ -print-file-name=Scrt1.o)" | grep -q 'feature:.*IBT'; then
  hc_skip+=(--nocfprotection)
fi
if grep -q -- --nobranchprotection <<<"$hc_help" && [ "$(dpkg --print-architecture)" != arm64 ]; then
  hc_skip+=(--nobranchprotection)
fi
hardening-check "${hc_skip[@]}" "$unpacked$prefix/bin/wiener-rosenblueth" \
  || fail "hardening-check: the packaged program is not built hardened"
rm -rf "$unpacked"
# Every compile of the program carries the release's hardening flags (less
# optimisation, debug information and path mapping, which the build type
# chooses).
needed=$( (dpkg-buildflags --get CXXFLAGS; dpkg-buildflags --get CPPFLAGS) | tr ' ' '\n' \
          | grep -v -E '^(-O.*|-g.*|-f.*prefix-map=.*|)$' | sort -u | tr '\n' ' ')
unhardened=$(python3 - "$build/compile_commands.json" "$PWD/src" "$needed" <<'PY'
import json, sys
needed = sys.argv[3].split()
sources = [e for e in json.load(open(sys.argv[1])) if e["file"].startswith(sys.argv[2] + "/")]
if not sources:
    print("no compile command for a file in", sys.argv[2])
for entry in sources:
    missing = [flag for flag in needed if flag not in entry["command"].split()]
    if missing:
        print(entry["file"], "lacks", " ".join(missing))
PY
)
[ -z "$unhardened" ] || fail "the program is not compiled hardened (an optimised build?):
$unhardened"
# And whatever the environment asks of dpkg-buildflags (DEB_BUILD_MAINT_OPTIONS
# can lower it, and the build with it), a fixed minimum: PIE, full RELRO,
# immediate binding, -fstack-protector-strong, _FORTIFY_SOURCE of 2 or more,
# and -fcf-protection where the release's own flags, read with a clean
# environment, carry it.
program=$build/src/app/installed/wiener-rosenblueth
readelf -h "$program" | grep -q 'Type:[[:space:]]*DYN' \
  && readelf -d "$program" | grep -q 'FLAGS_1.*PIE' || fail "the program is not a PIE"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
readelf -d "$program" | grep -E -q '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' \
  || fail "the program is not linked for immediate binding"
cf=$(env -i PATH="$PATH" dpkg-buildflags --get CXXFLAGS | tr ' ' '\n' | grep -- '^-fcf-protection' || true)
below=$(python3 - "$build/compile_commands.json" "$PWD/src" "$cf" <<'PY'
import json, re, sys
sources = [e for e in json.load(open(sys.argv[1])) if e["file"].startswith(sys.argv[2] + "/")]
if not sources:
    print("no compile command for a file in", sys.argv[2])
for entry in sources:
    flags = entry["command"].split()
    missing = [f for f in ("-fstack-protector-strong", sys.argv[3]) if f and f not in flags]
    # The last definition is the one that holds.
    fortify = [int(m.group(1)) for f in flags if (m := re.fullmatch(r"-D_FORTIFY_SOURCE=(\d+)", f))]
    if not fortify or fortify[-1] < 2:
        missing.append("-D_FORTIFY_SOURCE=2 or more")
    if missing:
        print(entry["file"], "lacks", " ".join(missing))
PY
)
[ -z "$below" ] || fail "the program is compiled below the hardening minimum:
$below"
# Errors and warnings fail the check. (The note about running as root is not
# part of lintian's report.)
lint_rc=0
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || lint_rc=$?
grep -v 'running with root privileges' <<<"$lint" || true
((lint_rc == 0)) || fail "lintian reports errors or warnings"

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W wiener-rosenblueth >/dev/null 2>&1; then
  echo "== Install and purge the package"
  mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|')
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
  for f in "${files[@]}"; do [ -f "$f" ] || fail "not installed by the package: $f"; done
  [ -d /usr/share/wiener-rosenblueth ] || fail "the package made no help folder"
  # The installed copy in a real window, its help from the installed folder.
  if [ -x "$build/tests/e2e/model_oracle" ]; then
    echo "== End-to-end run of the installed program"
    bash tests/e2e/run.sh /usr/bin/wiener-rosenblueth "$build/tests/e2e/model_oracle" \
      || fail "the end-to-end run of the installed program"
  fi
  dpkg --purge wiener-rosenblueth >/dev/null
  for f in "${files[@]}"; do [ ! -e "$f" ] || fail "left after purging: $f"; done
  [ ! -e /usr/share/wiener-rosenblueth ] || fail "left after purging: /usr/share/wiener-rosenblueth"
  [ ! -e /usr/share/doc/wiener-rosenblueth ] || fail "left after purging: /usr/share/doc/wiener-rosenblueth"
  ! dpkg-query -W wiener-rosenblueth >/dev/null 2>&1 || fail "the package is still known to dpkg after purging"
fi

if ((failures)); then
  echo "check-install: $failures failure(s)"
  exit 1
fi
echo "check-install: all good"
