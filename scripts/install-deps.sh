#!/usr/bin/env bash
# Installs every Debian package Kairon needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # build
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev qt6-base-dev-tools qt6-qpa-plugins
  libpipewire-0.3-dev libspa-0.2-dev libltc-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # global hot keys and typing (xcb key grabs, XTest, keysym lookup)
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev
  # run and test
  pipewire pipewire-bin wireplumber dbus-daemon
  xvfb xauth xdotool xclip imagemagick fonts-dejavu-core sox
  # the clocks: a tray host under Xvfb, and xwininfo to find the tray item in it
  trayer x11-utils
  # setting the clock: polkit (Clockset links libpolkit-gobject-1, Kairon runs
  # pkcheck, self-repair runs pkexec); tests run a private system bus and
  # polkitd, test users (passwd), and intercept clock calls with strace
  libpolkit-gobject-1-dev polkitd pkexec dbus-bin passwd util-linux strace
  # CPU share: time zones for the local-date tests
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
