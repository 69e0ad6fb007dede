#!/usr/bin/env bash
# Gives a Wine prefix the fonts every Windows has in its Fonts folder: Tahoma
# (the face of Windows' dialogs, Qt's menus and its default font), MS Sans
# Serif, Marlett (the frame's buttons) and the rest of Wine's own.
#
#   bash scripts/windows/wine-fonts.sh PREFIX
#
# Debian's Wine looks for its own fonts in the folder beside its data folder
# (/usr/share/fonts), while fonts-wine puts them in /usr/share/wine/fonts:
# without this, a face such as Tahoma is missing and Windows' font mapper
# falls back to whatever it finds, a serif face among them. They are linked,
# not copied, and the links go with the prefix. The TrueType ones are also
# named in the registry's list of installed fonts, as Windows names its own:
# DirectWrite, which Qt 6.8 draws text with, finds a font only there.
#
# WINEPREFIX and the rest of Wine's environment are the caller's; the prefix
# must exist (wineboot).
set -euo pipefail
prefix=$(realpath "${1:?usage: wine-fonts.sh PREFIX}")
fonts=/usr/share/wine/fonts
[ -f "$fonts/tahoma.ttf" ] || { echo "wine-fonts: no $fonts/tahoma.ttf: install fonts-wine" >&2; exit 2; }
target=$prefix/drive_c/windows/Fonts
[ -d "$prefix/drive_c/windows" ] || { echo "wine-fonts: $prefix is not a Wine prefix yet" >&2; exit 2; }
mkdir -p "$target"
for f in "$fonts"/*; do
  ln -sfn "$f" "$target/"
done
reg=$(mktemp --suffix=.reg)
trap 'rm -f "$reg"' EXIT
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n'
  for f in "$fonts"/*.ttf; do
    name=$(basename "$f" .ttf)
    printf '"%s (TrueType)"="%s"\r\n' "$name" "$(basename "$f")"
  done
} >"$reg"
WINEPREFIX=$prefix timeout 120 wine reg import "$(WINEPREFIX=$prefix winepath -w "$reg")" >/dev/null 2>&1 \
  || { echo "wine-fonts: could not name the fonts in $prefix's registry" >&2; exit 1; }
WINEPREFIX=$prefix timeout 120 wineserver -w
