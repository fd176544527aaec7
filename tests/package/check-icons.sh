#!/usr/bin/env bash
# Checks that the committed icon PNGs are renders of their SVG drawings at the size their name
# says: renders them again with the project's script into a scratch folder and compares pixels.
#   check-icons.sh <packaging/icons>
set -euo pipefail
icons=$1
compare=$(command -v compare-im6.q16 || command -v compare || true)
[[ -n $compare ]] || { echo "ImageMagick's compare is missing: apt-get install imagemagick" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zelm-icons.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$icons/render.sh" "$scratch"

failed=0
for size in 16 32 48 64 128 256; do
  committed=$icons/png/zelm-$size.png
  if [[ ! -f $committed ]]; then
    echo "FAIL: $committed is missing" >&2; failed=1; continue
  fi
  if ! file -b "$committed" | grep -q "^PNG image data, $size x $size,"; then
    echo "FAIL: $committed is not a $size x $size PNG: $(file -b "$committed")" >&2; failed=1; continue
  fi
  # compare prints the count of differing pixels and exits 1 when there are any.
  differing=$("$compare" -metric AE "$committed" "$scratch/zelm-$size.png" null: 2>&1) || true
  if [[ $differing != 0 ]]; then
    echo "FAIL: $committed differs from its SVG in $differing pixels: run packaging/icons/render.sh" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "ok: every icon PNG is the render of its SVG"
exit "$failed"
