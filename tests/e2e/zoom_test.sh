#!/usr/bin/env bash
# The grown window and the zoom in a real window: the built program under a private Xvfb,
# driven with xdotool. After LOAD, both axes and the scale rows at the default size, the window
# is made as large as the screen (what maximising does; Xvfb runs no window manager), the view
# is zoomed in twice with Ctrl + wheel, each time at the same spot, and a point is picked at
# that spot after each step; then SAVE and EXIT. The saved list must hold the two points where
# the pointer was over the picture, within the picture pixels one screen pixel spans.
#
#   tests/e2e/zoom_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

python3 "$here/chart.py" fixture "$work/chart.bmp"
xvfb_start

drive_start "$zelm" "$work"
drive_load "$work/chart.bmp"
drive_axes
drive_settings

# The window as large as the 1280 x 1024 screen: the column of controls moves right with the
# window's right edge, the stretched view grows with the scroll box.
screen_w=1280 screen_h=1024
xdotool windowmove "$drive_win" 0 0 windowsize "$drive_win" "$screen_w" "$screen_h"
grow_x=$((screen_w - 792)) grow_y=$((screen_h - 523))
window_is_full() {
  eval "$(xdotool getwindowgeometry --shell "$drive_win")"
  [[ $WIDTH == "$screen_w" && $HEIGHT == "$screen_h" ]]
}
drive_poll "the window at the screen's size" window_is_full

# The spot, in view pixels of the grown stretched view, and the picture point under it.
spot_x=500 spot_y=400
view_w=$((631 + grow_x)) view_h=$((485 + grow_y))
x=$((drive_view_x + spot_x)) y=$((drive_view_y + spot_y))
drive_settle
# Ctrl + wheel: stretching goes off and the view shows 200 %, the spot keeps its point.
xdotool mousemove --window "$drive_win" "$x" "$y" keydown ctrl click 4 keyup ctrl
drive_settle
xdotool mousemove --window "$drive_win" "$x" "$y" click 1
drive_settle
# Once more to 400 %, then a click 40 screen pixels right of and 20 above the spot: 10 and 5
# picture pixels away from it.
xdotool mousemove --window "$drive_win" "$x" "$y" keydown ctrl click 4 keyup ctrl
drive_settle
xdotool mousemove --window "$drive_win" $((x + 40)) $((y - 20)) click 1
drive_settle
import-im6.q16 -window "$drive_win" "$work/zoomed.png"

# SAVE and EXIT at their places in the grown window.
drive_click_control $((656 + grow_x)) 449 105 24
drive_file_dialog "Save coordinates as..." "$work/zoomed.txt"
drive_file_dialog "Save image as..." ""
drive_click_control $((656 + grow_x)) 472 105 25
drive_wait_window "Confirm"
xdotool key --clearmodifiers alt+n
drive_watch=
drive_poll "the program to end after EXIT" drive_ended "$drive_pid"
rc=0
wait "$drive_pid" || rc=$?
drive_pid=
((rc == 0)) || drive_fail "the program ended with exit code $rc"

[[ -f $work/zoomed.txt ]] || drive_fail "no coordinate file zoomed.txt"
python3 - "$here" "$work/zoomed.txt" "$spot_x" "$spot_y" "$view_w" "$view_h" <<'PY' ||
import re
import sys

sys.path.insert(0, sys.argv[1])
import chart

path = sys.argv[2]
spot_x, spot_y, view_w, view_h = map(int, sys.argv[3:7])
# The point under the spot in the grown stretched view, in picture pixels.
px, py = spot_x * chart.WIDTH / view_w, spot_y * chart.HEIGHT / view_h
expected = [(px, py), (px + 10, py - 5)]
(xpix, xdiv, _), (ypix, ydiv, _) = chart.X_ROW, chart.Y_ROW
ox, oy = chart.ORIGIN
with open(path, "rb") as f:
    text = f.read().decode("ascii")
lines = text.split("\r\n")
if lines[-1] != "" or len(lines) != 3:
    sys.exit(f"FAIL: {path} holds {text!r}, expected two lines ended by CR LF")
# Each screen pixel of the stretched view spans about 1.13 picture pixels; the zoom keeps the
# point under the pointer to within one view pixel.
tolerance = 1.5
for i, (line, (ex, ey)) in enumerate(zip(lines, expected)):
    m = re.fullmatch(r"P%d=\( (-?[0-9.]+) ; (-?[0-9.]+) \)" % i, line)
    if not m:
        sys.exit(f"FAIL: line {line!r} is not P{i}=( u ; v )")
    u, v = float(m.group(1)), float(m.group(2))
    # Back from units to picture pixels: u = (x - ox) * xdiv / xpix.
    x, y = ox + u * xpix / xdiv, oy - v * ypix / ydiv
    if abs(x - ex) > tolerance or abs(y - ey) > tolerance:
        sys.exit(f"FAIL: P{i} lies at ({x:.2f}, {y:.2f}), the pointer was over ({ex:.2f}, {ey:.2f})")
    print(f"P{i} at ({x:.2f}, {y:.2f}), the pointer over ({ex:.2f}, {ey:.2f}): {line}")
PY
  drive_fail "the saved list does not hold the zoomed picks"
