# What every end-to-end run does first, sourced with the run's own arguments:
#   source "$(dirname "$0")/setup.sh" "$@"      (the run is called as RUN ZELM WORKDIR)
# Sets zelm (the program's full path), work (WORKDIR, emptied) and here (this folder), installs
# the test tools when one is missing, and loads the Xvfb and xdotool helpers.

[[ $# -eq 2 ]] || { echo "usage: $0 ZELM WORKDIR" >&2; exit 2; }
zelm=$(realpath "$1")
work=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for tool in Xvfb xdpyinfo xdotool xclip xprop xwininfo import-im6.q16 convert-im6.q16 python3; do
  if ! command -v "$tool" >/dev/null; then
    "$here/../../scripts/install-deps.sh" test
    break
  fi
done

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

source "$here/xvfb.sh"
source "$here/drive.sh"
