#!/usr/bin/env bash
# Calibration marks in a real window: the built program under a private Xvfb, driven with
# xdotool as a person would. On a chart of years (X, linear, 1970 to 2010) and a logarithmic Y
# axis (0.1 to 1000) no axis is drawn and no scale row typed: four marks are made at the chart's
# ticks from the picture's menu, opened by a right click without moving, and its mnemonics (x,
# y), each value typed into its dialog: 1970 and 2010 on the X axis, 0,1 (a decimal comma) and
# 1e3 (an exponent) on the Y axis, "Logarithmic axis" ticked with Alt+L for the first Y mark and
# kept for the second, where a 0 is refused first with words under the field. Then four data
# points of the curve are picked, and Ctrl+C in the list must copy the chart's own values at the
# clicked places, within 0.05 of a year and 0.5 % of the data points. A fifth mark typed wrongly
# (10 as 20) changes every Y value to the least-squares fit of three marks, Ctrl+Z takes it back
# and the values are the first ones again; SAVE writes them as text, and the picture with the
# four marks drawn and their labels.
#
#   tests/e2e/marks_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/marks_chart.py" fixture "$work/chart.bmp"
eval "$(python3 "$here/marks_chart.py" plan)"
xvfb_start

# check_copied NAME [WRONG]: Ctrl+C in the list into NAME, which must hold the chart's values.
check_copied() {
  drive_settle
  drive_find_message_box && drive_fail "a message box is open before copying $1"
  drive_copy "$work/$1"
  python3 "$here/marks_chart.py" check "$work/$1" "${@:2}" ||
    drive_fail "the list does not hold the values the marks give (copied into $work/$1)"
}

drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"

# The X marks. A single mark is no scale yet, and says nothing.
# shellcheck disable=SC2154 # the plan's
read -r x1 y1 v1 x2 y2 v2 <<<"$marks_x"
drive_mark x "$x1" "$y1" "$v1"
drive_settle
drive_find_message_box && drive_fail "a message box is open after the first mark"
drive_mark x "$x2" "$y2" "$v2"

# The Y marks, logarithmic: Alt+L ticks the box in the first dialog, the second starts ticked.
# shellcheck disable=SC2154 # the plan's
read -r x1 y1 v1 x2 y2 v2 <<<"$marks_y"
drive_mark y "$x1" "$y1" "$v1" alt+l
drive_mark_dialog y "$x2" "$y2"
dialog=$drive_found
# A 0 on a logarithmic axis is refused: the dialog stays, with dark red words under the field.
xdotool type --delay 10 "0"
xdotool key Return
refusal_shown() {
  # The dialog cut out of a picture of the whole screen (import of the dialog's own window can
  # hang holding the server).
  local X Y WIDTH HEIGHT geometry
  geometry=$(xdotool getwindowgeometry --shell "$dialog" 2>&1) || return 1
  eval "$geometry"
  import-im6.q16 -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -depth 8 "$work/dialog.ppm" \
    2>/dev/null && (($(python3 "$here/marks_chart.py" dark-red "$work/dialog.ppm") >= 20))
}
drive_poll "words under the refused 0" refusal_shown
drive_window_gone "$dialog" && drive_fail "the dialog closed on a 0 for a logarithmic axis"
# Return accepted nothing; the field's text is selected for typing again.
xdotool type --delay 10 "$v2"
xdotool key Return
drive_poll "the Y value dialog to close after $v2" drive_window_gone "$dialog"

# No axis is drawn: with both axes from marks the picture takes picks at once.
# shellcheck disable=SC2154 # the plan's
drive_points "$mark_clicks"
check_copied copied.txt

# A third Y mark at the tick of 10, typed as 20: the Y values follow the least-squares fit of
# the three marks. Ctrl+Z takes the mark back, and with it the first values.
# shellcheck disable=SC2154 # the plan's
read -r x1 y1 v1 <<<"$wrong_mark"
drive_mark y "$x1" "$y1" "$v1"
check_copied copied-wrong.txt WRONG
drive_poll "the keyboard focus on the window" drive_focus_on "$drive_win"
xdotool key --clearmodifiers ctrl+z
drive_settle
drive_copy "$work/copied-undone.txt"
cmp -s "$work/copied.txt" "$work/copied-undone.txt" ||
  drive_fail "after Ctrl+Z the list holds $(tr '\t\n' ', ' <"$work/copied-undone.txt"), not the" \
    "values of the four marks: $(tr '\t\n' ', ' <"$work/copied.txt")"

drive_save "$work/marks.txt"
drive_exit

[[ -f $work/marks.txt ]] || drive_fail "no coordinate file marks.txt"
[[ -f $work/marks.bmp ]] || drive_fail "no picture marks.bmp under the offered name"
# The text file holds the copied values, each line "P<i>=( u ; v )" ended by CR LF.
awk -F'\t' '{ printf "P%d=( %s ; %s )\r\n", NR - 1, $1, $2 }' "$work/copied.txt" >"$work/expected.txt"
cmp -s "$work/marks.txt" "$work/expected.txt" ||
  drive_fail "marks.txt holds $(od -c "$work/marks.txt" | head -5), expected the copied values"
python3 "$here/marks_chart.py" check-picture "$work/chart.bmp" "$work/marks.bmp" ||
  drive_fail "the saved picture does not show the marks"
echo "ok: four marks at the chart's ticks give the points its own values"
