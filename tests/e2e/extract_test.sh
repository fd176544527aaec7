#!/usr/bin/env bash
# Curves and markers found by their colour in a real window: the built program under a private
# Xvfb, driven with xdotool as a person would. On a chart of an anti-aliased blue curve of known
# function, an orange line crossing it and a row of purple markers (extract_chart.py), after
# LOAD, both axes and the scale rows, three points are picked for the first curve. The picture's
# menu, opened by a right click without moving two view pixels below the blue curve's line,
# gives "Extract this curve" by its mnemonic e; Return accepts the "Extract curve" dialog as it
# opens. SAVE as CSV must then hold the first curve's picks and a second curve "Curve 2" whose
# points lie within half a picture pixel (in the scale's units) of the blue curve's function,
# ordered by x, over at least 95 % of its x range. Ctrl+Z removes the extracted curve: Ctrl+C
# in the list copies the first curve's picks again. Last, "Extract these markers" (m) next to a
# marker makes a curve of every purple marker, ordered by x, each at its centre.
#
#   tests/e2e/extract_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/extract_chart.py" fixture "$work/chart.bmp"
eval "$(python3 "$here/extract_chart.py" plan)"
xvfb_start

# The copied lines "u<TAB>v" as "(u, v) (u, v) ...".
as_points() {
  sed -E 's/^(.*)\t(.*)$/(\1, \2)/' "$1" | tr '\n' ' '
}

# copy_picks WHAT: Ctrl+C in the list, which must copy the first curve's three picks.
copy_picks() {
  drive_settle
  drive_find_message_box && drive_fail "a message box is open $1"
  drive_copy "$work/copied.txt"
  python3 "$here/extract_chart.py" copied >"$work/expected-copied.txt"
  cmp -s "$work/copied.txt" "$work/expected-copied.txt" ||
    drive_fail "the list $1 holds $(as_points "$work/copied.txt")," \
      "expected $(as_points "$work/expected-copied.txt")"
}

drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
# shellcheck disable=SC2154 # the plan's
drive_points "$extract_picks"
copy_picks "after three picks"

# The picture's menu next to the blue curve; e chooses "Extract this curve", and the dialog
# opens with the stroke's colour and the default tolerance and step: Return accepts them.
# shellcheck disable=SC2086,SC2154 # the plan's coordinates are words
drive_view_menu $curve_menu
menu=$drive_found
xdotool key e
drive_poll "the picture's menu to close" drive_window_gone "$menu"
drive_wait_window "Extract curve"
dialog=$drive_found
drive_settle_window "$dialog"
xdotool key Return
drive_poll "the Extract curve dialog to close" drive_window_gone "$dialog"
drive_settle
drive_find_message_box && drive_fail "a message box is open after Extract this curve"

drive_save "$work/extracted.csv"
[[ -f $work/extracted.csv ]] || drive_fail "SAVE wrote no extracted.csv"
python3 "$here/extract_chart.py" check-csv "$work/extracted.csv" ||
  drive_fail "the saved CSV does not hold the extracted curve (see $work/extracted.csv)"

# One Ctrl+Z removes the extracted curve; the first curve is the current one again.
drive_poll "the keyboard focus on the window" drive_focus_on "$drive_win"
xdotool key --clearmodifiers ctrl+z
copy_picks "after Ctrl+Z"

# Every marker of the colour of the one next to the menu, as a new curve ordered by x.
# shellcheck disable=SC2086,SC2154
drive_view_menu $marker_menu
menu=$drive_found
xdotool key m
drive_poll "the picture's menu to close" drive_window_gone "$menu"
drive_settle
drive_find_message_box && drive_fail "a message box is open after Extract these markers"
drive_copy "$work/markers.txt"
python3 "$here/extract_chart.py" check-markers "$work/markers.txt" ||
  drive_fail "the list after Extract these markers holds $(as_points "$work/markers.txt")"

drive_exit
echo "ok: the extracted curve lies on the chart's, its undo and the markers at their centres"
