#!/usr/bin/env bash
# Renders the program's icon from sulvana.svg: the PNGs of the hicolor theme and the window's
# 32 by 32, 16-colour picture on magenta (app/resources/sulvana.bmp). Run after changing the
# drawing and commit the results; the build itself needs no renderer.
set -euo pipefail
cd "$(dirname "$0")"
../../scripts/install-deps.sh librsvg2-bin imagemagick
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" sulvana.svg -o "sulvana-$size.png"
done
# Half-covered edge pixels become either the drawing's colour or the magenta key, so no pink
# fringe is left once the key colour is made transparent.
rsvg-convert -w 32 -h 32 sulvana.svg |
  convert - -channel A -threshold 50% +channel -background magenta -flatten \
    +dither -colors 16 -type Palette BMP3:../../app/resources/sulvana.bmp
