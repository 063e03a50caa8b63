#!/usr/bin/env bash
# Draws the application's icons from assets/public/favicon.svg: the PNG files of the page and
# the web manifest, and the 32 × 32 window icon compiled into the program.
# Needs rsvg-convert (librsvg2-bin) and the Noto Serif font (fonts-noto-core) for the monogram.
set -euo pipefail
cd "$(dirname "$0")/.."
svg=public/favicon.svg
[ -n "$(fc-list 'Noto Serif:style=Bold')" ] || { echo "make-icons: the Noto Serif font is missing (fonts-noto-core)" >&2; exit 1; }

draw() { rsvg-convert --width "$1" --height "$1" --format png "$svg" --output "$2"; }
draw 32 public/favicon-32.png
draw 48 public/favicon-48.png
draw 180 public/apple-touch-icon.png
draw 192 public/icon-192.png
draw 512 public/icon-512.png
draw 1024 public/app-icon-1024.png
cp public/favicon-32.png public/favicon.png
mkdir -p ../../config/icons
cp public/favicon-32.png ../../config/icons/32x32.png
