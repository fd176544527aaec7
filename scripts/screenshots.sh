#!/usr/bin/env bash
# Makes the README's pictures of the window from a real run of Zelm under a private Xvfb: the
# typical use on the end-to-end test's chart (tests/e2e/drive.sh drives it), with a picture of
# the window after each step.
#
#   scripts/screenshots.sh      writes docs/images/zelm-window.png (the digitized chart),
#                               docs/images/step-1-load.png ... step-5-save.png and
#                               step-5-saved-picture.png (the BMP that SAVE wrote),
#                               zoomed-pick.png (the window grown to the screen, the view
#                               zoomed in to 400 % and the loupe beside a pick), and
#                               docs/images/pdf-page.png (the chart as a page of a PDF,
#                               opened from the command line and digitized), and
#                               docs/images/curves.png (two curves in their colours, after
#                               Unlimited points, undo and redo, and New curve), and
#                               docs/images/marks.png (the guide's chart of years read from
#                               marks at its ticks, without axes), and
#                               docs/images/extract.png (a curve found by its colour with
#                               Extract this curve, its points the current curve)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zelm >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/zelm-screenshots.XXXXXX")
source tests/e2e/xvfb.sh
source tests/e2e/drive.sh

python3 tests/e2e/chart.py fixture "$work/chart.bmp"
xvfb_start
mkdir -p "$work/shots" docs/images
drive_shots=$work/shots

drive_start build/bin/zelm "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
drive_points
# SAVE as drive_save does it, with a picture taken while the second dialog offers the picture's
# name. The dialog is a window of its own, centred on the main window: the picture is taken of
# the whole screen and cut to the main window.
drive_button SAVE
drive_file_dialog "Save coordinates as..." "$work/chart-digitized.txt"
drive_wait_window "Save image as..."
main_win=$drive_win
drive_win=root drive_shot save-dialog
eval "$(xdotool getwindowgeometry --shell "$main_win")"
convert-im6.q16 "$work/shots/save-dialog.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
  "$work/shots/save-dialog.png"
drive_file_dialog "Save image as..." ""
drive_exit

# A second run: the window as large as the screen, the view zoomed in with Ctrl + wheel at a
# spot on the curve, a point picked there, and the pointer resting beside it with the loupe.
drive_start build/bin/zelm "$work/zoomed"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
xdotool windowmove "$drive_win" 0 0 windowsize "$drive_win" 1280 1024
sleep 1
spot_x=$((drive_view_x + 560)) spot_y=$((drive_view_y + 391))
xdotool mousemove --window "$drive_win" "$spot_x" "$spot_y" keydown ctrl click 4 click 4 keyup ctrl
sleep 1
xdotool mousemove --window "$drive_win" "$spot_x" "$spot_y" click 1
sleep 0.5
xdotool mousemove --window "$drive_win" $((spot_x + 80)) $((spot_y - 37))
drive_shot zoomed-pick
drive_stop
# The same chart as the page of a PDF document given on the command line: the page question
# answered with Return (150 dots per inch), then the same gestures.
python3 tests/e2e/chart.py pdf "$work/chart.pdf"
drive_start build/bin/zelm "$work" "$work/chart.pdf"
drive_wait_window "Load page..."
drive_found_page=$drive_found
xdotool key Return
drive_poll "the page question to close" drive_window_gone "$drive_found_page"
drive_poll "the PDF page in the window" drive_locate_view
drive_axes
drive_settings
drive_points
cp "$work/shots/after-points.png" "$work/shots/pdf-page.png"
drive_exit

# Two curves, as the end-to-end run with edits makes them: Unlimited points on, 14 picks on the
# chart's curve, two undos and a redo, then "Curve B" from New curve with three picks. The
# picture is taken of the whole screen and cut to the window, the pointer resting on the list;
# the steps take none, which would replace the first run's.
drive_shots=
drive_start build/bin/zelm "$work/curves"
drive_load "$work/chart.bmp"
drive_axes
drive_settings
drive_list_menu p
# shellcheck disable=SC2154 # the plan's, from drive.sh
drive_points "$edit_clicks"
xdotool key --clearmodifiers ctrl+z ctrl+z ctrl+y
drive_list_menu n
drive_wait_window "New curve"
name_dialog=$drive_found
xdotool key --clearmodifiers ctrl+a
# shellcheck disable=SC2154
xdotool type --delay 10 "$second_curve"
xdotool key Return
drive_poll "the New curve dialog to close" drive_window_gone "$name_dialog"
# shellcheck disable=SC2154
drive_points "$second_clicks"
xdotool mousemove --window "$drive_win" 716 120
main_win=$drive_win
drive_win=root drive_shots=$work/shots drive_shot curves
eval "$(xdotool getwindowgeometry --shell "$main_win")"
convert-im6.q16 "$work/shots/curves.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
  "$work/shots/curves.png"
drive_win=$main_win
drive_exit

# The guide's chart read from its ticks: X marks at 1970 and 2010, Y marks at 0 and 30, both
# values at the grid crossing (2000, 20), each from the picture's menu and its value dialog; no
# axis drawn, three picks on the curve, Round coordinates checked so that the list's lines fit;
# the pointer resting on the list.
python3 tests/e2e/marks_chart.py guide "$work/years.bmp"
eval "$(python3 tests/e2e/marks_chart.py guide-plan)"
drive_start build/bin/zelm "$work/marks"
drive_load "$work/years.bmp"
# shellcheck disable=SC2154 # the plan's
read -r x1 y1 v1 x2 y2 v2 <<<"$guide_marks_x"
drive_mark x "$x1" "$y1" "$v1"
drive_mark x "$x2" "$y2" "$v2"
# shellcheck disable=SC2154
read -r x1 y1 v1 x2 y2 v2 <<<"$guide_marks_y"
drive_mark y "$x1" "$y1" "$v1"
drive_mark y "$x2" "$y2" "$v2"
# shellcheck disable=SC2154
read -r x1 y1 v1 v2 <<<"$guide_both_mark"
drive_mark b "$x1" "$y1" "$v1 $v2"
# shellcheck disable=SC2154
drive_points "$guide_clicks"
drive_click_control 654 259 112 17
xdotool mousemove --window "$drive_win" 716 120
drive_shots=$work/shots drive_shot marks
drive_exit

# A curve found by its colour: on the chart of extract_chart.py, both axes and the scale rows,
# the picture's menu opened next to the blue curve, "Extract this curve" (e), a step of 40
# pixels typed into its dialog (Alt+S) so that the points' labels stay apart, Return; the pointer
# resting on the list.
python3 tests/e2e/extract_chart.py fixture "$work/extract.bmp"
eval "$(python3 tests/e2e/extract_chart.py plan)"
drive_start build/bin/zelm "$work/extract"
drive_load "$work/extract.bmp"
drive_axes
drive_settings
# shellcheck disable=SC2086,SC2154 # the plan's coordinates are words
drive_view_menu $curve_menu
menu=$drive_found
xdotool key e
drive_poll "the picture's menu to close" drive_window_gone "$menu"
drive_wait_window "Extract curve"
dialog=$drive_found
xdotool key --clearmodifiers alt+s ctrl+a
xdotool type --delay 10 40
drive_settle_window "$dialog"
xdotool key Return
drive_poll "the Extract curve dialog to close" drive_window_gone "$dialog"
xdotool mousemove --window "$drive_win" 716 120
drive_shots=$work/shots drive_shot extract
drive_exit

# Without their time stamps, so that the same window gives the same files.
keep() { convert-im6.q16 "$work/shots/$1.png" -strip "docs/images/$2.png"; }
keep after-load step-1-load
keep after-axes step-2-axes
keep after-set step-3-set
keep after-points step-4-points
keep after-points zelm-window
keep save-dialog step-5-save
keep zoomed-pick zoomed-pick
keep pdf-page pdf-page
keep curves curves
keep marks marks
keep extract extract
# The annotated picture as SAVE wrote it, at its own size.
convert-im6.q16 "$work/chart-digitized.bmp" -strip docs/images/step-5-saved-picture.png
echo "== the saved coordinate file, $work/chart-digitized.txt:"
od -c "$work/chart-digitized.txt"
rm -rf "$work"
ls -l docs/images
