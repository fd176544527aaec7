# shellcheck shell=bash
# Starts a private Xvfb server for one script and stops it again. Source this file, then call
# xvfb_start; it exports DISPLAY and registers the cleanup with an EXIT trap.
#
# Xvfb picks a free display number itself (-displayfd writes it once the server is ready to
# take connections), so parallel runs never race for a number. It listens on no TCP port.
# No window manager runs: windows have no frame and Qt places them itself, so a window's
# client area starts at the position xdotool reports for it.

xvfb_pid=
xvfb_dir=
# Commands the EXIT trap runs before Xvfb is stopped (the scripts add the program they start).
xvfb_cleanups=()

xvfb_stop() {
  local cmd
  for cmd in "${xvfb_cleanups[@]}"; do
    eval "$cmd" || true
  done
  xvfb_cleanups=()
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  [[ -n $xvfb_dir ]] && rm -rf "$xvfb_dir"
  xvfb_dir=
}

# xvfb_start: a 1280 x 1024 screen of 24 bits at 96 pixels per inch, so colours are exact and
# Qt's scale factor is 1.
xvfb_start() {
  if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
    echo "Xvfb and xdpyinfo are needed (scripts/install-deps.sh test)" >&2
    return 1
  fi
  xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/zelm-xvfb.XXXXXX")
  trap xvfb_stop EXIT
  trap 'exit 130' INT TERM
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 -dpi 96 -noreset \
    3>"$xvfb_dir/display" >"$xvfb_dir/log" 2>&1 &
  xvfb_pid=$!
  local n number
  for ((n = 0; n < 100; n++)); do
    if [[ -s $xvfb_dir/display ]]; then
      number=$(tr -d '[:space:]' <"$xvfb_dir/display")
      export DISPLAY=":$number"
      if xdpyinfo >/dev/null 2>&1; then
        return 0
      fi
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$xvfb_dir/log" >&2
  return 1
}
