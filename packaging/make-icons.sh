#!/usr/bin/env bash
# Draws the application icon in the hicolor sizes from resources/ICON_FRAME.xpm (32x32 pixel art) into
# packaging/icons/NxN/brimel.png. Run it again after the icon changes and commit the pictures, so that
# building needs no ImageMagick. Whole multiples keep the pixels sharp; 16 and 48 are resampled.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source="$here/../resources/ICON_FRAME.xpm"
for size in 16 32 48 64 128 256; do
  folder="$here/icons/${size}x${size}"
  mkdir -p "$folder"
  if (( size % 32 == 0 )); then
    filter=point
  else
    filter=Mitchell
  fi
  # -strip leaves out the time stamps, so that an unchanged icon gives the same bytes.
  convert "$source" -filter "$filter" -resize "${size}x${size}" -strip "PNG32:$folder/brimel.png"
done
