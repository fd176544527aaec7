#!/usr/bin/env bash
# A run ended by SIGTERM or SIGHUP leaves nothing behind in the temporary folder: the built
# program under a private Xvfb with TMPDIR a fresh folder, ended by SIGTERM at its window and by
# SIGHUP while the open dialog is up; each run must end as the signal ends a program and leave
# its folder empty.
#
#   tests/e2e/signal_test.sh ZELM WORKDIR
set -euo pipefail

source "$(dirname "$0")/setup.sh" "$@"

xvfb_start

# end_by SIGNAL [DIALOG]: one run, ended by SIGNAL (with the open dialog up when DIALOG is given).
end_by() {
  local signal=$1 dialog=${2:-} tmp=$work/tmp-$1
  mkdir -p "$tmp"
  local previous=${TMPDIR-}
  export TMPDIR=$tmp
  drive_start "$zelm" "$work/run-$signal"
  if [[ -n $previous ]]; then export TMPDIR=$previous; else unset TMPDIR; fi
  # The run keeps its folder there, so an empty folder at the end means it was removed.
  drive_poll "the run's own folder in $tmp" compgen -G "$tmp/Zelm-*"
  if [[ -n $dialog ]]; then
    drive_button LOAD
    drive_wait_window "Load image..."
  fi
  kill -s "$signal" "$drive_pid"
  local rc=0
  drive_watch=
  drive_poll "the program to end after SIG$signal" drive_ended "$drive_pid"
  wait "$drive_pid" || rc=$?
  drive_pid=
  local expected=$((128 + $(kill -l "$signal")))
  ((rc == expected)) || drive_fail "SIG$signal ended the program with status $rc, not $expected"
  local left
  left=$(ls -A "$tmp")
  [[ -z $left ]] || drive_fail "SIG$signal left $left in the temporary folder"
  echo "ok: SIG$signal${dialog:+ with the open dialog up} left the temporary folder empty"
}

end_by TERM
end_by HUP dialog
