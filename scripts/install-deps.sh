#!/usr/bin/env bash
# Installs the Debian packages Zelm needs that this machine does not have yet.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, plus everything the tests, benchmarks and fuzzing need
#   scripts/install-deps.sh bench  that, plus the peers bench/startup/open_big.sh opens the same
#                                  pictures with (g3data, engauge-digitizer)
set -euo pipefail

profile=${1:-run}
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools fonts-liberation fonts-dejavu-core
  qt6-svg-dev qt6-image-formats-plugins libpoppler-qt6-dev libspng-dev libjpeg62-turbo-dev zlib1g-dev
  libwmf-dev libemf2svg-dev fonts-urw-base35
  # libwmf's pkg-config file links these too, and libwmf-dev does not pull in all of them.
  libexpat1-dev libfreetype-dev libpng-dev libx11-dev
  # the project file: a ZIP holding a JSON document
  libzip-dev nlohmann-json3-dev)
if [[ $profile == test || $profile == bench ]]; then
  packages+=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev clang-format
    xvfb xauth xdotool xclip x11-utils imagemagick python3 desktop-file-utils dpkg-dev file librsvg2-bin git
    poppler-utils shared-mime-info)
fi
if [[ $profile == bench ]]; then
  packages+=(g3data engauge-digitizer)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root: run this as root or install sudo." >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
