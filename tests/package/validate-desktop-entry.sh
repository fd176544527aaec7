#!/usr/bin/env bash
# Validates a desktop entry with desktop-file-validate (Debian's desktop-file-utils).
#   validate-desktop-entry.sh <file.desktop>
# Errors and warnings fail; hints are shown but pass (an entry in two main categories, as ours is
# in Graphics and Science, draws the hint that it may show in both menus, which is what we want).
set -euo pipefail
entry=$1
command -v desktop-file-validate >/dev/null ||
  { echo "desktop-file-validate is missing: apt-get install desktop-file-utils" >&2; exit 1; }

status=0
report=$(desktop-file-validate "$entry" 2>&1) || status=$?
[[ -n $report ]] && printf '%s\n' "$report"
if [[ $status -ne 0 ]] || grep -qE ': (error|warning): ' <<<"$report"; then
  echo "FAIL: $entry does not validate" >&2
  exit 1
fi
echo "ok: $entry validates"
