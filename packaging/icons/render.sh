#!/usr/bin/env bash
# Renders the icon's PNG sizes from its SVG drawings with rsvg-convert (Debian's librsvg2-bin).
#   packaging/icons/render.sh [output folder]   default: packaging/icons/png, the committed PNGs
# The 16-pixel size has its own drawing on the 16-pixel grid; the others scale the large one.
# Run it after changing an SVG and commit the PNGs with it; the icon test renders again and
# compares, so PNGs that no longer match their drawing are caught.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/png}
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }

mkdir -p "$out"
for size in 16 32 48 64 128 256; do
  svg=$here/zelm.svg
  [[ $size -eq 16 ]] && svg=$here/zelm-16.svg
  rsvg-convert --width "$size" --height "$size" --format png --output "$out/zelm-$size.png" "$svg"
done
