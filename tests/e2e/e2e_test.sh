#!/usr/bin/env bash
# The typical use of Zelm in a real window: the built program under a private Xvfb, driven with
# xdotool as a person would (the open and save dialogs typed into, right drags for both axes,
# the scale rows typed and SET clicked, three left clicks on the curve, Ctrl+C in the list, SAVE,
# EXIT answered No), then the saved text file and picture compared with what the gestures must
# produce, and the copied points with the saved list.
#
#   tests/e2e/e2e_test.sh ZELM WORKDIR
#
# WORKDIR is emptied and holds the fixture, the saved files, the program's output and, after a
# failure, a screenshot of the screen (failure.png).
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/chart.py" fixture "$work/chart.bmp"
xvfb_start

drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
drive_points
drive_copy "$work/clipboard.txt"
drive_save "$work/digitized.txt"
drive_exit

[[ -f $work/digitized.txt ]] || drive_fail "no coordinate file digitized.txt"
[[ -f $work/digitized.bmp ]] || drive_fail "no picture digitized.bmp under the offered name"
python3 "$here/chart.py" check "$work/chart.bmp" "$work/digitized.bmp" "$work/digitized.txt" ||
  drive_fail "the saved files are not what the gestures must produce"

# The copy holds the saved list's values, one point a line: tab-separated as plain text, and
# comma-separated records ended by CR LF as text/csv.
sed -E 's/^P[0-9]+=\( (.*) ; (.*) \)\r$/\1\t\2/' "$work/digitized.txt" >"$work/expected-clipboard.txt"
sed -E 's/^P[0-9]+=\( (.*) ; (.*) \)\r$/\1,\2\r/' "$work/digitized.txt" >"$work/expected-clipboard.csv"
cmp -s "$work/clipboard.txt" "$work/expected-clipboard.txt" ||
  drive_fail "the clipboard holds $(od -c "$work/clipboard.txt" | head -5), expected the saved list's values"
cmp -s "$work/clipboard.txt.csv" "$work/expected-clipboard.csv" ||
  drive_fail "the clipboard's text/csv holds $(od -c "$work/clipboard.txt.csv" | head -5)"
