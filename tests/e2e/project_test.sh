#!/usr/bin/env bash
# The project file from the window to the command line and back: the built program under a
# private Xvfb, driven with xdotool as a person would. After LOAD, both axes and the scale rows,
# the plan's three points are picked, a second curve is made with "New curve..." and three
# points picked on it. Ctrl+S saves the work as work.zelm and again as before.csv, each time
# with the picture step cancelled (Escape); Ctrl+Q ends the run, "Save before exit?" answered
# No. The chart's picture file is then removed. Without any display, `zelm --export-csv
# work.zelm` must print before.csv byte for byte. Last, `zelm work.zelm` opens the project on
# the command line: the view shows the same annotated picture, the list the second curve's
# points, and SAVE writes an after.csv equal to before.csv.
#
#   tests/e2e/project_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/chart.py" fixture "$work/chart.bmp"
xvfb_start

# The copied lines "u<TAB>v" as "(u, v) (u, v) ...".
as_points() {
  sed -E 's/^(.*)\t(.*)$/(\1, \2)/' "$1" | tr '\n' ' '
}

# copy_second WHAT: Ctrl+C in the list, which must copy the second curve's three picks.
copy_second() {
  drive_settle
  drive_find_message_box && drive_fail "a message box is open $1"
  drive_copy "$work/copied.txt"
  python3 "$here/chart.py" copied second >"$work/expected-copied.txt"
  cmp -s "$work/copied.txt" "$work/expected-copied.txt" ||
    drive_fail "the list $1 holds $(as_points "$work/copied.txt")," \
      "expected $(as_points "$work/expected-copied.txt")"
}

# view_picture OUT: the picture view as the screen shows it, cut out of a settled picture of the
# window, as raw RGB bytes.
view_picture() {
  drive_settle "$work/window.png"
  # shellcheck disable=SC2154 # the plan's
  read -r view_w view_h <<<"$view_size"
  convert-im6.q16 "$work/window.png" -crop "${view_w}x${view_h}+${drive_view_x}+${drive_view_y}" \
    +repage -depth 8 rgb:"$1"
}

# cancel_dialog TITLE: the file dialog with TITLE closed with Escape.
cancel_dialog() {
  drive_wait_window "$1"
  local dialog=$drive_found
  xdotool key Escape
  drive_poll "the dialog \"$1\" to close" drive_window_gone "$dialog"
}

# save_coordinates FILE: Ctrl+S, FILE typed into "Save coordinates as...", the picture step
# cancelled.
save_coordinates() {
  drive_poll "the keyboard focus on the window" drive_focus_on "$drive_win"
  xdotool key --clearmodifiers ctrl+s
  drive_file_dialog "Save coordinates as..." "$1"
  cancel_dialog "Save image as..."
  drive_settle
  drive_find_message_box && drive_fail "a message box is open after saving $(basename "$1")"
  [[ -s $1 ]] || drive_fail "SAVE wrote no $(basename "$1")"
}

# The first run: the work made and saved.
drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
drive_points
drive_list_menu n
drive_wait_window "New curve"
name_dialog=$drive_found
xdotool key --clearmodifiers ctrl+a
# shellcheck disable=SC2154 # the plan's
xdotool type --delay 10 "$second_curve"
xdotool key Return
drive_poll "the New curve dialog to close" drive_window_gone "$name_dialog"
# shellcheck disable=SC2154
drive_points "$second_clicks"
copy_second "before saving"
view_picture "$work/view-before.rgb"

save_coordinates "$work/work.zelm"
save_coordinates "$work/before.csv"
python3 "$here/chart.py" two-curves-csv >"$work/expected.csv"
cmp -s "$work/before.csv" "$work/expected.csv" ||
  drive_fail "before.csv holds $(tr '\r\n' ' |' <"$work/before.csv"), expected $(tr '\r\n' ' |' <"$work/expected.csv")"
for file in work.bmp before.bmp; do
  [[ ! -e $work/$file ]] || drive_fail "the cancelled picture step wrote $file"
done

drive_poll "the keyboard focus on the window" drive_focus_on "$drive_win"
xdotool key --clearmodifiers ctrl+q
drive_wait_window "Confirm"
xdotool key --clearmodifiers alt+n
drive_watch=
drive_poll "the program to end after Ctrl+Q" drive_ended "$drive_pid"
status=0
wait "$drive_pid" || status=$?
drive_pid=
((status == 0)) || drive_fail "the first run ended with exit code $status"

# The project holds its own copy of the picture.
rm "$work/chart.bmp"

# The export needs no display at all.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" LC_ALL=C.UTF-8 \
  "$zelm" --export-csv "$work/work.zelm" >"$work/exported.csv" 2>"$work/export.log" || status=$?
if ((status != 0)); then
  cat "$work/export.log" >&2
  drive_fail "zelm --export-csv work.zelm ended with exit code $status"
fi
[[ ! -s $work/export.log ]] || drive_fail "zelm --export-csv printed on standard error: $(cat "$work/export.log")"
cmp -s "$work/exported.csv" "$work/before.csv" ||
  drive_fail "zelm --export-csv printed $(tr '\r\n' ' |' <"$work/exported.csv"), SAVE wrote $(tr '\r\n' ' |' <"$work/before.csv")"

# The second run: the project opened from the command line, its picture from its own bytes.
drive_start "$zelm" "$work" "$work/work.zelm"
drive_poll "the project's picture in the window" drive_locate_view
drive_find_message_box && drive_fail "a message box is open after opening work.zelm"
view_picture "$work/view-after.rgb"
cmp -s "$work/view-before.rgb" "$work/view-after.rgb" ||
  drive_fail "the view of the opened project differs from the view it was saved from" \
    "($(cmp "$work/view-before.rgb" "$work/view-after.rgb" | head -n 1))"
copy_second "of the opened project"
save_coordinates "$work/after.csv"
cmp -s "$work/after.csv" "$work/before.csv" ||
  drive_fail "after.csv holds $(tr '\r\n' ' |' <"$work/after.csv"), before.csv $(tr '\r\n' ' |' <"$work/before.csv")"
drive_exit
echo "ok: work.zelm exported and reopened without its picture file, the same CSV each time"
