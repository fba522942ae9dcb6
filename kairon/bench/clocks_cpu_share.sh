#!/usr/bin/env bash
# Prints Kairon's CPU share and resident memory while it shows the demo LTC
# input in all three clocks (small, large, tray) at the default refresh rates:
# a virtual X server with trayer as the tray host, a private PipeWire with the
# LTC test source, and the real Kairon of a build tree. For comparison it
# measures the same Kairon with the clocks switched off. A measurement to
# read, not a test: it asserts nothing.
#
# Usage: clocks_cpu_share.sh [BUILD_DIR] [SECONDS]   (defaults: $KAIRON_BUILD_DIR or build/, 30)
# KAIRON_BENCH_EACH=1 also measures each clock on its own.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-${KAIRON_BUILD_DIR:-$root/build}}" && pwd)
seconds=${2:-30}
case "${1:-}" in -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
for program in "$build/bin/Kairon" "$build/bin/ltcsource"; do
  [ -x "$program" ] || { echo "clocks_cpu_share: $program is missing: build Kairon, LtcInput and ltcsource first" >&2; exit 1; }
done
for tool in xvfb-run trayer pipewire pw-cli; do
  command -v "$tool" >/dev/null || { echo "clocks_cpu_share: needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
if [ -z "${KAIRON_BENCH_XVFB:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 3000)) -s "-screen 0 1280x800x24" \
    env KAIRON_BENCH_XVFB=1 "$0" "$build" "$seconds"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/kairon-bench-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
unset QT_QPA_PLATFORM

trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false >"$dir/trayer.log" 2>&1 &
pids+=($!)
source "$root/tools/testsupport/private-pipewire.sh"
private_pipewire_start "$dir" || exit 1
pids+=("$pipewire_pid")
ltcsource_start "$build" "$dir/ltcsource.out" --name "Kairon Demo LTC" --fps 25 --offset 2.5 || exit 1
pids+=("$ltcsource_pid")

# Nanoseconds on a CPU, summed over the process's threads: finer than clock ticks.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }
# The X server's share too: work Kairon hands the server must not hide there.
xserver=$(pgrep -x -P "$PPID" Xvfb || true)

# measure <label> <small clock on> <large clock on> <tray clock on> (each true or false)
measure() {
  local config=$dir/config-${1// /-}
  mkdir -p "$config/Kairon"
  printf '[General]\nclockShowClock=%s\nclockShowTimeClock=%s\nuseMenuClock=%s\n' "$2" "$3" "$4" \
    >"$config/Kairon/Kairon.conf"
  XDG_CONFIG_HOME=$config "$build/bin/Kairon" >"$dir/kairon-$1.log" 2>&1 &
  local kairon=$!
  pids+=("$kairon")
  timeout 30 xdotool search --sync --onlyvisible --name '^Kairon$' >/dev/null 2>&1 || true
  sleep 10 # the LTC input turns green after 60 frames; start-up settles
  local before start after end
  before=$(cpu_ns "$kairon")
  local xbefore=0 xafter=0
  [ -n "$xserver" ] && xbefore=$(cpu_ns "$xserver")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ns "$kairon")
  [ -n "$xserver" ] && xafter=$(cpu_ns "$xserver")
  end=$(date +%s.%N)
  local rss hwm
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$kairon/status")
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$kairon/status")
  awk -v l="$1" -v t=$((after - before)) -v s="$start" -v e="$end" -v rss="$rss" -v hwm="$hwm" \
    -v x=$((xafter - xbefore)) \
    'BEGIN { printf "%-12s CPU %.2f %% of one core over %.1f s   RSS %.1f MB (peak %.1f MB)   X server %.2f %%\n", l, 100 * t / 1e9 / (e - s), e - s, rss / 1024, hwm / 1024, 100 * x / 1e9 / (e - s) }'
  kill "$kairon" 2>/dev/null || true
  wait "$kairon" 2>/dev/null || true
}

echo "Kairon with the demo LTC input (25 fps, +2.5 s), default refresh rates, $seconds s each:"
measure "clocks on" true true true
measure "clocks off" false false false
if [ -n "${KAIRON_BENCH_EACH:-}" ]; then
  measure "small only" true false false
  measure "large only" false true false
  measure "tray only" false false true
fi
echo "(Kairon's process only, and the virtual X server beside it; its Sondeo child and PipeWire are not counted)"
uptime
