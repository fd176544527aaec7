# shellcheck shell=bash
# Drives the real Zelm window under X with xdotool, as a person would: the typical use from
# LOAD to EXIT on the fixture chart of chart.py. Source it after xvfb.sh; the end-to-end test
# and scripts/screenshots.sh share it.
#
#   drive_start ZELM WORKDIR       starts the program (its output goes to WORKDIR/zelm.log)
#   drive_load FILE                LOAD, the file name typed into the open dialog
#   drive_axes                     the Y axis dragged down, the X axis right, each menu escaped
#   drive_settings                 both scale rows typed, then SET
#   drive_points [CLICKS]          left clicks at CLICKS ("x y x y ..." in view pixels), by
#                                  default the plan's three on the curve
#   drive_list_menu KEY            the list's menu opened by a right click in the list box, and
#                                  KEY pressed in it (an item's mnemonic, or Escape)
#   drive_copy OUT                 Ctrl+C in the list box; the clipboard read back into OUT (its
#                                  plain text) and OUT.csv (its text/csv)
#   drive_save TXT                 SAVE: the coordinates to TXT, the picture under the offered name
#   drive_exit                     EXIT, "Save before exit?" answered No, and the program's end
#   drive_view_menu X Y            the picture's menu opened by a right click without moving at
#                                  view pixel X, Y (the menu's window into drive_found)
#   drive_mark KIND X Y VALUE [KEY...]
#                                  a calibration mark at view pixel X, Y: the picture's menu, its
#                                  item chosen by the mnemonic KIND (x, y or b for "X value
#                                  here...", "Y value here...", "Both values here..."), VALUE
#                                  typed into the dialog ("X Y" for both values), each KEY pressed
#                                  (alt+l ticks "Logarithmic axis"), Return
#   drive_notice                   waits for a notice box of the program's and answers it, Return
#
# Every wait polls with a time limit; a failed step prints what was on the screen, saves a
# screenshot of the whole screen to WORKDIR/failure.png and ends the script.

drive_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
drive_timeout=${ZELM_E2E_TIMEOUT:-20} # seconds per wait; a sanitizer build starts slowly
drive_work=
drive_pid=
drive_watch= # set while the program must keep running
drive_win=
drive_view_x=
drive_view_y=
drive_reason= # what the last failed check of drive_poll saw
# Set by the caller to a folder to get a picture of the window after each step.
drive_shots=

# The plan of the gestures (y_drag, x_drag, x_row, y_row, clicks, and edit_clicks,
# second_clicks and second_curve for the run with edits) comes from the chart.
eval "$(python3 "$drive_dir/chart.py" plan)"

drive_fail() {
  echo "FAIL: $*" >&2
  echo "-- windows on the screen:" >&2
  local id
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "   $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xdotool getwindowgeometry "$id" 2>/dev/null | tr -s '\n ' ' ')" >&2
  done
  if [[ -n $drive_work ]]; then
    import-im6.q16 -window root "$drive_work/failure.png" 2>/dev/null &&
      echo "-- screenshot: $drive_work/failure.png" >&2
    if [[ -s $drive_work/zelm.log ]]; then
      echo "-- the program's output:" >&2
      cat "$drive_work/zelm.log" >&2
    fi
    echo "-- files:" >&2
    find "$drive_work" -maxdepth 1 -type f -printf '   %f %s bytes\n' >&2
  fi
  exit 1
}

drive_now_ms() {
  local us=${EPOCHREALTIME//[!0-9]/}
  echo $((10#$us / 1000))
}

# drive_poll WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds, for drive_timeout.
drive_poll() {
  local what=$1 deadline=$(($(drive_now_ms) + drive_timeout * 1000))
  shift
  drive_reason=
  until "$@"; do
    if [[ -n $drive_watch ]] && ! kill -0 "$drive_pid" 2>/dev/null; then
      drive_watch=
      drive_fail "the program ended while waiting for $what"
    fi
    (($(drive_now_ms) < deadline)) || drive_fail "no $what after $drive_timeout s${drive_reason:+ ($drive_reason)}"
    sleep 0.05
  done
}

# drive_poll_quiet COMMAND...: as drive_poll, but returns 1 at the time limit.
drive_poll_quiet() {
  local deadline=$(($(drive_now_ms) + drive_timeout * 1000))
  until "$@"; do
    (($(drive_now_ms) < deadline)) || return 1
    sleep 0.05
  done
}

# The visible top-level window whose title is exactly TITLE, into drive_found.
drive_find_window() {
  drive_found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [[ -n $drive_found ]]
}

drive_window_gone() {
  ! xdotool getwindowname "$1" >/dev/null 2>&1 ||
    [[ $(xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p') != IsViewable ]]
}

# The program's pop-up menu, into drive_found: without a window manager a menu is the only
# override-redirect window it maps while the pointer rests on the picture view or the list (a
# tooltip is one too, but neither has one).
drive_find_popup() {
  local id info
  for id in $(xdotool search --onlyvisible --classname '^zelm$' 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    if grep -q 'Override Redirect State: yes' <<<"$info" && grep -q 'Map State: IsViewable' <<<"$info"; then
      drive_found=$id
      return 0
    fi
  done
  return 1
}

drive_wait_window() {
  drive_poll "window \"$1\"" drive_find_window "$1"
  # Without a window manager Qt gives a new dialog the focus itself; make sure of it before
  # typing, as a person clicking into the dialog would.
  local window=$drive_found
  drive_poll "the keyboard focus on \"$1\"" drive_focus_on "$window"
  drive_found=$window
}

drive_focus_on() {
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
  xdotool windowfocus "$1" 2>/dev/null
  return 1
}

# drive_settle [OUT]: waits until two pictures of the window taken a moment apart agree, as
# they do once the program has handled what it was sent; the last picture goes to OUT.
drive_settle() {
  local a=$drive_work/settle-a.png b=$drive_work/settle-b.png n
  import-im6.q16 -window "$drive_win" "$a"
  for ((n = 0; n < 60; n++)); do
    sleep 0.2
    import-im6.q16 -window "$drive_win" "$b"
    if cmp -s <(convert-im6.q16 "$a" rgb:-) <(convert-im6.q16 "$b" rgb:-); then
      break
    fi
    mv "$b" "$a"
  done
  if [[ -n ${1:-} ]]; then
    mv "$a" "$1"
  else
    rm -f "$a"
  fi
  rm -f "$b"
}

# drive_settle_window ID: drive_settle for another window of the program's (a dialog), cut out
# of pictures of the whole screen.
drive_settle_window() {
  local a=$drive_work/settle-a.ppm b=$drive_work/settle-b.ppm n
  # shellcheck disable=SC2034 # set by the geometry's assignments
  local X Y WIDTH HEIGHT SCREEN WINDOW geometry
  geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 0
  eval "$geometry"
  import-im6.q16 -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$a"
  for ((n = 0; n < 60; n++)); do
    sleep 0.2
    import-im6.q16 -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$b"
    cmp -s "$a" "$b" && break
    mv "$b" "$a"
  done
  rm -f "$a" "$b"
}

drive_shot() {
  [[ -n $drive_shots ]] || return 0
  drive_settle "$drive_shots/$1.png"
}

# drive_click X Y [BUTTON]: a click at window position X, Y.
drive_click() {
  xdotool mousemove --window "$drive_win" "$1" "$2" click "${3:-1}"
}

# drive_click_control X Y W H [BUTTON]: a click at the centre of a control of the side panel,
# from its place in the layout: the panel sits at 8, 8 in the window, and each control at its
# own position in the panel.
drive_click_control() {
  local x=$1 y=$2 w=$3 h=$4
  drive_click $((8 + x + w / 2)) $((8 + y + h / 2)) "${5:-1}"
}

drive_type_field() {
  drive_click_control "$1" "$2" "$3" "$4"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$5"
}

# drive_start ZELM WORKDIR [ARGUMENT...]: the arguments go to the program.
drive_start() {
  local zelm=$1
  drive_work=$2
  shift 2
  mkdir -p "$drive_work/config" "$drive_work/runtime"
  chmod 700 "$drive_work/runtime"
  # A clean Qt: its own widget dialogs, no settings of the user, a full stop as the decimal
  # separator.
  env -u QT_QPA_PLATFORMTHEME -u SESSION_MANAGER QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$drive_work/config" XDG_RUNTIME_DIR="$drive_work/runtime" \
    HOME="$drive_work" LC_ALL=C.UTF-8 LANG=C.UTF-8 \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$drive_dir/lsan.supp" \
    "$zelm" "$@" >"$drive_work/zelm.log" 2>&1 &
  drive_pid=$!
  drive_watch=1
  xvfb_cleanups+=("drive_stop")
  drive_poll 'window "Zelm 1.0"' drive_find_window "Zelm 1.0"
  drive_win=$drive_found
}

drive_stop() {
  drive_watch=
  if [[ -n $drive_pid ]]; then
    kill "$drive_pid" 2>/dev/null || true
    wait "$drive_pid" 2>/dev/null || true
    drive_pid=
  fi
}

# Clicks one of the panel's buttons by its caption.
drive_button() {
  case $1 in
    SET) drive_click_control 656 388 105 22 ;;
    LOAD) drive_click_control 656 426 105 24 ;;
    SAVE) drive_click_control 656 449 105 24 ;;
    EXIT) drive_click_control 656 472 105 25 ;;
  esac
}

# Types a full file name into the file dialog with TITLE and accepts it.
drive_file_dialog() {
  local title=$1 name=$2
  drive_wait_window "$title"
  local dialog=$drive_found
  if [[ -n $name ]]; then
    # The file name field has the focus; replace whatever the dialog offers.
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$name"
  fi
  # Enter accepts the name; when the name field's completion list happens to be open, the
  # first Enter only closes the list, and a person presses Enter again.
  local tries
  for ((tries = 0; tries < 3; tries++)); do
    xdotool key Return
    drive_timeout=2 drive_poll_quiet drive_window_gone "$dialog" && return 0
  done
  drive_poll "the dialog \"$title\" to close" drive_window_gone "$dialog"
}

drive_locate_view() {
  import-im6.q16 -window "$drive_win" -depth 8 "$drive_work/window.ppm" 2>/dev/null || return 1
  local where
  if ! where=$(python3 "$drive_dir/chart.py" locate "$drive_work/window.ppm" 2>&1); then
    drive_reason=$where
    return 1
  fi
  read -r drive_view_x drive_view_y <<<"$where"
}

drive_load() {
  drive_button LOAD
  drive_file_dialog "Load image..." "$1"
  # The picture view is found on the screen by the fixture's frame, stretched over the view.
  drive_poll "the loaded picture in the window" drive_locate_view
  echo "picture view at ($drive_view_x, $drive_view_y) in the window"
  drive_shot after-load
}

# drive_right_drag X1 Y1 X2 Y2, in view pixels; then the COLOR/FONT menu is dismissed.
drive_right_drag() {
  local x1=$((drive_view_x + $1)) y1=$((drive_view_y + $2))
  local x2=$((drive_view_x + $3)) y2=$((drive_view_y + $4))
  xdotool mousemove --window "$drive_win" "$x1" "$y1" mousedown 3
  xdotool mousemove --window "$drive_win" $(((x1 + x2) / 2)) $(((y1 + y2) / 2))
  xdotool mousemove --window "$drive_win" "$x2" "$y2" mouseup 3
  drive_poll "the COLOR/FONT menu" drive_find_popup
  local menu=$drive_found
  xdotool key Escape
  drive_poll "the menu to close" drive_window_gone "$menu"
}

drive_axes() {
  # shellcheck disable=SC2086,SC2154 # the plan's coordinates are words
  drive_right_drag $y_drag
  # shellcheck disable=SC2086,SC2154
  drive_right_drag $x_drag
  drive_shot after-axes
}

drive_settings() {
  local xpix xdiv xunit ypix ydiv yunit
  # shellcheck disable=SC2154
  read -r xpix xdiv xunit <<<"$x_row"
  # shellcheck disable=SC2154
  read -r ypix ydiv yunit <<<"$y_row"
  drive_type_field 663 318 25 21 "$xpix"
  drive_type_field 703 318 34 21 "$xdiv"
  drive_type_field 735 318 25 21 "$xunit"
  drive_type_field 663 361 25 21 "$ypix"
  drive_type_field 704 361 33 21 "$ydiv"
  drive_type_field 735 361 25 21 "$yunit"
  drive_button SET
  drive_shot after-set
}

# shellcheck disable=SC2120 # the clicks are optional
drive_points() {
  local -a c
  # shellcheck disable=SC2154
  read -r -a c <<<"${1:-$clicks}"
  local i
  for ((i = 0; i < ${#c[@]}; i += 2)); do
    drive_click $((drive_view_x + c[i])) $((drive_view_y + c[i + 1]))
  done
  drive_shot after-points
}

drive_list_menu() {
  # A right click low in the box, where the list has no line until it scrolls.
  drive_click_control 648 150 121 20 3
  drive_poll "the list's menu" drive_find_popup
  local menu=$drive_found
  xdotool key "$1"
  drive_poll "the list's menu to close" drive_window_gone "$menu"
}

# The clipboard's plain text into $1 and its text/csv into $1.csv; fails while either is empty.
drive_read_clipboard() {
  xclip -selection clipboard -o >"$1" 2>/dev/null && [[ -s $1 ]] &&
    xclip -selection clipboard -t text/csv -o >"$1.csv" 2>/dev/null && [[ -s $1.csv ]]
}

# drive_copy OUT: the list box takes the focus from a click below its lines, Ctrl+C copies the
# listed points, and the clipboard is read back while the program still owns it.
drive_copy() {
  # An earlier copy of someone else's must not pass for the program's.
  printf '' | xclip -selection clipboard -i
  drive_click_control 648 150 121 20
  xdotool key --clearmodifiers ctrl+c
  drive_poll "the points on the clipboard" drive_read_clipboard "$1"
}

# drive_save TXT: the coordinates to TXT; the picture under the name the dialog offers, which
# is TXT without ".txt" (with the dialog's default extension added).
drive_save() {
  drive_button SAVE
  drive_file_dialog "Save coordinates as..." "$1"
  drive_file_dialog "Save image as..." ""
}

drive_exit() {
  drive_button EXIT
  drive_wait_window "Confirm"
  # "&No" answers the question; the program ends with the event loop.
  xdotool key --clearmodifiers alt+n
  local rc=0
  drive_watch=
  drive_poll "the program to end after EXIT" drive_ended "$drive_pid"
  wait "$drive_pid" || rc=$?
  drive_pid=
  ((rc == 0)) || drive_fail "the program ended with exit code $rc"
}

drive_ended() {
  ! kill -0 "$1" 2>/dev/null
}

# drive_view_menu X Y: a right press and release at view pixel X, Y: without a movement it draws
# no axis, and the picture's menu opens there.
drive_view_menu() {
  xdotool mousemove --window "$drive_win" $((drive_view_x + $1)) $((drive_view_y + $2)) click 3
  drive_poll "the picture's menu" drive_find_popup
}

# drive_mark_dialog KIND X Y: the value dialog of a mark at view pixel X, Y, from the picture's
# menu; waits until it has the keyboard focus (its window into drive_found).
drive_mark_dialog() {
  local key=$1 title
  case $key in
    x) title="X value" ;;
    y) title="Y value" ;;
    b) title="Both values" ;;
    *) drive_fail "drive_mark_dialog: no menu item of mnemonic '$key'" ;;
  esac
  drive_view_menu "$2" "$3"
  local menu=$drive_found
  xdotool key "$key"
  drive_poll "the picture's menu to close" drive_window_gone "$menu"
  drive_wait_window "$title"
}

drive_mark() {
  local kind=$1 x=$2 y=$3 value=$4
  shift 4
  drive_mark_dialog "$kind" "$x" "$y"
  local dialog=$drive_found key
  if [[ $kind == b ]]; then
    # The X field has the focus; Alt+Y moves it to the Y field by its caption "&Y value:".
    xdotool type --delay 10 "${value%% *}"
    xdotool key --clearmodifiers alt+y
    xdotool type --delay 10 "${value#* }"
  else
    xdotool type --delay 10 "$value"
  fi
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
  done
  # A check box's mnemonic clicks it as a person would, released (and toggled) a tenth of a
  # second later: Return must wait for that, or the dialog is accepted with the box as it was.
  (($# == 0)) || drive_settle_window "$dialog"
  xdotool key Return
  drive_poll "the value dialog to close after $value" drive_window_gone "$dialog"
}

# A box of the program's own (a notice or an error): it bears the main window's title.
drive_find_message_box() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Zelm 1\.0$' 2>/dev/null); do
    if [[ $id != "$drive_win" ]]; then
      drive_found=$id
      return 0
    fi
  done
  return 1
}

drive_notice() {
  drive_poll "a notice" drive_find_message_box
  local box=$drive_found
  drive_poll "the keyboard focus on the notice" drive_focus_on "$box"
  xdotool key Return
  drive_poll "the notice to close" drive_window_gone "$box"
}
