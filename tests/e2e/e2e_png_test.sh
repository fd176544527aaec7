#!/usr/bin/env bash
# The typical use of Zelm on a PNG given on the command line: the built program under a private
# Xvfb, started as `zelm chart.png`, driven with xdotool (both axes, the scale rows, the points),
# the picture saved as PNG; then the saved files compared with what the gestures must produce,
# exactly as for the BMP of the typical use (the PNG holds the same 24-bit pixels).
#
#   tests/e2e/e2e_png_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/chart.py" fixture "$work/chart.bmp"
convert-im6.q16 "$work/chart.bmp" -strip PNG24:"$work/chart.png"
xvfb_start

drive_start "$zelm" "$work" "$work/chart.png"
# The picture is there without LOAD.
drive_poll "the picture given on the command line in the window" drive_locate_view
echo "picture view at ($drive_view_x, $drive_view_y) in the window"
drive_axes
drive_settings
drive_points
drive_button SAVE
drive_file_dialog "Save coordinates as..." "$work/digitized.txt"
drive_file_dialog "Save image as..." "$work/digitized.png"
drive_exit

[[ -f $work/digitized.txt ]] || drive_fail "no coordinate file digitized.txt"
[[ -f $work/digitized.png ]] || drive_fail "no picture digitized.png"
file -b "$work/digitized.png" | grep -q '^PNG image data' || drive_fail "digitized.png is not a PNG file"
convert-im6.q16 "$work/digitized.png" -type TrueColor BMP3:"$work/digitized.bmp"
python3 "$here/chart.py" check "$work/chart.bmp" "$work/digitized.bmp" "$work/digitized.txt" ||
  drive_fail "the saved files are not what the gestures must produce"
echo "ok: the PNG given on the command line was digitized and saved as PNG"
