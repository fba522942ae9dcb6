#!/usr/bin/env bash
# The Debian package, as a user meets it: builds the .deb from build/, has
# lintian check it (no errors), installs it with apt on this machine, then
# checks the installed files: Kairon from /usr/bin shows a demo LTC input
# green under Xvfb with a private PipeWire, Sondeo prints its version line,
# Clockset is set-user-ID root and writable by root only, every manual page
# renders without warnings. Finally it purges the package and checks that
# nothing of it is left. (The desktop entry, AppStream metadata and the
# relocatable install: ctest -R kairon_relocated_install.)
#
# Installs into the real /usr: needs root, and removes the package on every
# way out. Never sets the clock.
set -uo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/../.." || exit 1
root=$PWD
build=$root/build

if [ "${1:-}" = --kairon-on-xvfb ]; then
  # Second half, on a virtual X server of its own (see below).
  work=$2
  pids=()
  # shellcheck disable=SC2317  # called by the trap
  stop_children() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  }
  trap stop_children EXIT
  # shellcheck disable=SC1091  # sourced from the tree, checked on its own
  source "$root/tools/testsupport/private-pipewire.sh"
  private_pipewire_start "$work/pipewire" || exit 1
  pids+=("$pipewire_pid")
  ltcsource_start "$build" "$work/ltcsource.log" --name "Package Check LTC" --fps 25 --offset 2.5 || exit 1
  pids=("$ltcsource_pid" "${pids[@]}")
  unset QT_QPA_PLATFORM
  XDG_CONFIG_HOME=$work/config /usr/bin/Kairon >"$work/kairon.log" 2>&1 &
  pids=("$!" "${pids[@]}")
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kairon$' | head -1)
  if [ -z "$wid" ]; then
    echo "FAIL: /usr/bin/Kairon showed no main window. Its output:"
    cat "$work/kairon.log"
    exit 1
  fi
  # Only an LTC input can be green (System Time and Constant Time are blue):
  # count the main window's pixels of the green light's colour.
  for _ in $(seq 40); do
    sleep 1
    import -window "$wid" "$work/main.png" 2>/dev/null || continue
    green=$(convert "$work/main.png" -alpha off -fuzz 8% -fill black +opaque "rgb(30,165,28)" \
      -fill white -opaque "rgb(30,165,28)" -format '%[fx:round(mean*w*h)]' info:)
    if [ "${green:-0}" -ge 20 ]; then
      echo "ok: /usr/bin/Kairon shows the demo LTC input green ($green green light pixels)"
      exit 0
    fi
  done
  cp "$work/main.png" "$build/package-check-main-window.png" 2>/dev/null
  echo "FAIL: no green light in Kairon's main window after 40 s (last screenshot:" \
    "$build/package-check-main-window.png). Kairon's output:"
  tail -n 40 "$work/kairon.log"
  exit 1
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "package.sh: SKIPPED: installing the package on this machine needs root (CI runs as root)."
  exit 0
fi
# One check at a time on a machine: two would install and purge under each other.
exec 9>/run/lock/kairon-package-check.lock
flock -w 600 9 || { echo "FAIL: another package check holds /run/lock/kairon-package-check.lock"; exit 1; }
if dpkg-query -W -f='${Status}' kairon 2>/dev/null | grep -qv 'not-installed'; then
  echo "FAIL: a kairon package is already on this machine; this check installs and purges its own." \
    "Remove it first: apt-get purge kairon"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kairon-package-check.XXXXXX")
installed=0
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  if [ "$installed" -eq 1 ] && dpkg-query -W -f='${Status}' kairon 2>/dev/null | grep -qv 'not-installed'; then
    echo "package.sh: purging kairon again"
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq kairon >/dev/null 2>&1 || dpkg --purge kairon
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

status=0
fail() { echo "FAIL: $*"; status=1; }

deb=$(realpath "$(scripts/package.sh build | tail -n 1)")
[ -f "$deb" ] || { echo "FAIL: scripts/package.sh made no package"; exit 1; }
echo "built $deb"
dpkg-deb -f "$deb" Depends | sed 's/^/Depends: /'

# The archive itself.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports errors: $(cat "$work/lintian.log")"
grep '^[EW]: ' "$work/lintian.log" | sed 's/^/lintian: /'

# Installed as a user would.
installed=1
if ! apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1; then
  cat "$work/apt.log"
  echo "FAIL: apt could not install $deb"
  exit 1
fi
dpkg-query -L kairon >"$work/files"

ldd_missing=$(while read -r f; do
  [ -f "$f" ] && file -b "$f" | grep -q '^ELF' && ldd "$f" 2>&1 | grep 'not found' | sed "s|^|$f: |"
done <"$work/files")
[ -z "$ldd_missing" ] || fail "unresolved libraries: $ldd_missing"

sondeo=/usr/lib/kairon/PlugIns/LtcInput.plugin/Resources/Sondeo
version=$("$sondeo" -v 2>&1)
if [[ "$version" =~ ^Sondeo\ [0-9]+(\.[0-9]+)+$ ]]; then
  echo "ok: $sondeo -v: $version"
else
  fail "$sondeo -v printed '$version'"
fi

clockset=/usr/libexec/kairon/Clockset
read -r owner mode <<<"$(stat -c '%U %a' "$clockset")"
if [ "$owner" = root ] && (( (8#$mode & 8#4000) && !(8#$mode & 8#022) )); then
  echo "ok: $clockset is owned by root, mode $mode (set-user-ID, no group or other write)"
else
  fail "$clockset is owned by $owner with mode $mode"
fi

mapfile -t pages < <(grep '^/usr/share/man/.*\.gz$' "$work/files")
[ "${#pages[@]}" -eq 3 ] || fail "${#pages[@]} manual pages installed, expected 3: ${pages[*]}"
docs/man/check-man-pages.sh "${pages[@]}" || fail "a manual page renders with warnings"
for name in Kairon Sondeo Clockset; do
  man -w "$name" >/dev/null 2>&1 || fail "man finds no page for $name"
done

tools/testsupport/run-under-xvfb.sh bash "$self" --kairon-on-xvfb "$work" || status=1

# Purged: nothing of it stays.
apt-get -o DPkg::Lock::Timeout=600 purge -y -qq kairon >"$work/purge.log" 2>&1 ||
  fail "apt could not purge kairon: $(cat "$work/purge.log")"
installed=0
dpkg-query -W -f='${Status}' kairon 2>/dev/null | grep -qv 'not-installed' &&
  fail "dpkg still knows kairon after the purge"
left=$(while read -r f; do
  [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"
done <"$work/files")
[ -z "$left" ] || fail "files of the package left after the purge: $left"
left=$(find /usr \( -ipath '*kairon*' -o -name 'Sondeo*' -o -name 'Clockset*' \) -print 2>/dev/null)
[ -z "$left" ] || fail "left under /usr after the purge: $left"
[ "$status" -eq 0 ] && echo "ok: purged, nothing of the package left under /usr"
exit $status
