#!/usr/bin/env bash
# Undo, redo, more than 11 points and a second curve in a real window: the built program under
# a private Xvfb, driven with xdotool as a person would. After LOAD, both axes and the scale
# rows, "Unlimited points" is turned on in the list's menu (its mnemonic p), 14 points are
# picked on the curve, Ctrl+Z is pressed twice and Ctrl+Y once, a second curve is made with
# "New curve..." (the name typed into its dialog, Return), three points are picked on it, and
# SAVE runs twice: the coordinates once as CSV, once as text. Ctrl+C in the list checks the list
# along the way. The CSV must hold the 13 points left on the first curve and the second curve's
# three, in long form; the text file the current (second) curve's lines; the picture each
# curve's markers in its colour and none where the undone point was.
#
#   tests/e2e/edits_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/chart.py" fixture "$work/chart.bmp"
xvfb_start

# A box of the program's own (a notice or an error), which bears the main window's title.
message_box_open() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Zelm 1\.0$' 2>/dev/null); do
    [[ $id != "$drive_win" ]] && return 0
  done
  return 1
}

# The copied lines "u<TAB>v" as "(u, v) (u, v) ...".
as_points() {
  sed -E 's/^(.*)\t(.*)$/(\1, \2)/' "$1" | tr '\n' ' '
}

# copy_list WHAT ARGS...: Ctrl+C in the list, which must copy what `chart.py copied ARGS`
# prints. The copy also shows that the program has handled every gesture before it.
copy_list() {
  local what=$1
  shift
  drive_settle
  message_box_open && drive_fail "a message box is open $what"
  drive_copy "$work/copied.txt"
  python3 "$here/chart.py" copied "$@" >"$work/expected-copied.txt"
  cmp -s "$work/copied.txt" "$work/expected-copied.txt" ||
    drive_fail "the list $what holds $(as_points "$work/copied.txt")," \
      "expected $(as_points "$work/expected-copied.txt")"
}

drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings

# The first curve takes more than 11 points once the limit is lifted; without that, the 12th
# click shows "The point list is full: delete a point first!".
drive_list_menu p
# shellcheck disable=SC2154 # the plan's
drive_points "$edit_clicks"
copy_list "after 14 picks" first 14

# Two undos take back the last two points, a redo brings the 13th back.
drive_poll "the keyboard focus on the window" drive_focus_on "$drive_win"
xdotool key --clearmodifiers ctrl+z
xdotool key --clearmodifiers ctrl+z
xdotool key --clearmodifiers ctrl+y
copy_list "after two undos and a redo" first 13

# A second curve: the dialog offers "Curve 2"; the name typed replaces it.
drive_list_menu n
drive_wait_window "New curve"
name_dialog=$drive_found
printf '' | xclip -selection clipboard -i
xdotool key --clearmodifiers ctrl+a ctrl+c
read_offered() {
  xclip -selection clipboard -o >"$work/offered.txt" 2>/dev/null && [[ -s $work/offered.txt ]]
}
drive_poll "the offered curve name on the clipboard" read_offered
[[ $(<"$work/offered.txt") == "Curve 2" ]] ||
  drive_fail "the New curve dialog offers '$(<"$work/offered.txt")', expected 'Curve 2'"
# shellcheck disable=SC2154
xdotool type --delay 10 "$second_curve"
xdotool key Return
drive_poll "the New curve dialog to close" drive_window_gone "$name_dialog"

# The new curve is the current one: its points go to it, the list shows them alone.
# shellcheck disable=SC2154
drive_points "$second_clicks"
copy_list "of the second curve" second

# The CSV holds every curve; the text file and the picture are offered under the coordinate
# file's name without its extension, so each SAVE writes a picture of its own.
drive_save "$work/curves.csv"
drive_save "$work/current.txt"
drive_exit

for file in curves.csv curves.bmp current.txt current.bmp; do
  [[ -f $work/$file ]] || drive_fail "SAVE wrote no $file"
done
cmp -s "$work/curves.bmp" "$work/current.bmp" ||
  drive_fail "the two SAVEs of the same work wrote different pictures"
python3 "$here/chart.py" check-curves "$work/chart.bmp" "$work/curves.bmp" "$work/curves.csv" \
  "$work/current.txt" || drive_fail "the saved files are not what the gestures must produce"

# The switch is remembered for the next run.
ini=$(find "$work/config" -name window.ini)
[[ -n $ini ]] || drive_fail "no window.ini under $work/config"
grep -qx 'unlimited=true' "$ini" || drive_fail "$ini does not remember Unlimited points: $(cat "$ini")"
