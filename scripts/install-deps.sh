#!/usr/bin/env bash
# Installs the Debian packages Kairon needs, by group:
#
#   scripts/install-deps.sh            everything: build, run, package and test (CI)
#   scripts/install-deps.sh --run      what building and running Kairon needs (scripts/run.sh)
#   scripts/install-deps.sh --package  that, and what building the .deb needs (scripts/package.sh)
#
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

run_packages=(
  # build
  cmake ninja-build pkg-config g++
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev qt6-base-dev-tools
  libpipewire-0.3-dev libspa-0.2-dev libltc-dev libsndfile1-dev
  # global hot keys and typing (xcb key grabs, XTest, keysym lookup)
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev
  # setting the clock: Clockset links libpolkit-gobject-1, Kairon runs
  # pkcheck, and Clockset's first run from a build tree makes itself
  # set-user-ID through pkexec
  libpolkit-gobject-1-dev polkitd pkexec
  # run: Qt's platform plug-ins, a font, and PipeWire for the demo LTC source
  qt6-qpa-plugins fonts-dejavu-core pipewire pipewire-bin
)
package_packages=(
  # CPack's DEB generator: dpkg-shlibdeps for the dependencies, file to find binaries
  dpkg-dev file
)
test_packages=(
  # unit tests, benchmarks, the fuzz target
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # end-to-end tests: a session manager, virtual X servers, input and clipboard,
  # screenshots, audio files
  wireplumber dbus-daemon xvfb xauth xdotool xclip imagemagick sox
  # the clocks: a tray host under Xvfb, and xwininfo to find the tray item in it
  trayer x11-utils
  # setting the clock: a private system bus and polkitd, test users (passwd),
  # clock calls intercepted with strace
  dbus-bin passwd util-linux strace
  # the package check: lintian, AppStream and desktop-entry validation, man pages
  lintian appstream desktop-file-utils man-db
  # source checks: clang-format pinned to Debian 12's version (scripts/check-format.sh)
  # and shellcheck (scripts/check-shell.sh)
  clang-format-14 shellcheck
  # time zones for the local-date tests
  tzdata
)

packages=()
case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  --package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  ""|--all) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "install-deps.sh: unknown option $1 (--run, --package or none for everything)" >&2; exit 2 ;;
esac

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
