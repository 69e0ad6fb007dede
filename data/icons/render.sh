#!/usr/bin/env bash
# Redraws the icon and its PNG sizes (needs python3 and rsvg-convert, from
# Debian's librsvg2-bin). Run by hand after changing make-icon.py; the output
# is committed, so neither tool is needed to build.
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.wiener_rosenblueth.WienerRosenblueth
mkdir -p hicolor/scalable/apps
python3 make-icon.py > hicolor/scalable/apps/$id.svg
for n in 16 24 32 48 64 128 256; do
  mkdir -p hicolor/${n}x${n}/apps
  rsvg-convert -w $n -h $n hicolor/scalable/apps/$id.svg -o hicolor/${n}x${n}/apps/$id.png
done
