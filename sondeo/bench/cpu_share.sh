#!/usr/bin/env bash
# Prints the CPU share of one capturing Sondeo process: a private PipeWire
# daemon, one ltcsource node playing 25 fps LTC, and Sondeo decoding it in
# real time for a while. A measurement to read, not a test: it asserts nothing.
#
# The daemon is measured with the source alone first, then with Sondeo; the
# difference is the daemon's work that Sondeo causes, and Sondeo's own share
# plus that difference is what compares with the target.
#
# Sondeo runs with -t (stamped frames), as the LTC input starts it by default;
# SONDEO_OPTIONS="" measures it without.
#
# Usage: cpu_share.sh [BUILD_DIR] [SECONDS]   (defaults: $KAIRON_BUILD_DIR or build/, 30)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${KAIRON_BUILD_DIR:-$root/build}}
seconds=${2:-30}
sondeo=$build/lib/kairon/PlugIns/LtcInput.plugin/Resources/Sondeo
ltcsource=$build/bin/ltcsource
for program in "$sondeo" "$ltcsource"; do
  [ -x "$program" ] || { echo "cpu_share: $program is missing: build the Sondeo and ltcsource targets first" >&2; exit 1; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/kairon-bench-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
source "$root/tools/testsupport/private-pipewire.sh"
private_pipewire_start "$dir" || exit 1
pids+=("$pipewire_pid")
ltcsource_start "$build" "$dir/ltcsource.out" --fps 25 --rate 48000 || exit 1
pids+=("$ltcsource_pid")
ltc_pid=$ltcsource_pid

# Nanoseconds on a CPU, summed over the process's threads: finer than the
# clock ticks of /proc/PID/stat, which would be a few ticks here.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }
declare -A before after
# measure PID...: CPU ticks of each over $seconds, from now; sets elapsed
measure() {
  local pid start end
  for pid in "$@"; do before[$pid]=$(cpu_ns "$pid"); done
  start=$(date +%s.%N)
  sleep "$seconds"
  end=$(date +%s.%N)
  for pid in "$@"; do after[$pid]=$(cpu_ns "$pid"); done
  elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
}
share() { awk -v t=$(( after[$1] - before[$1] )) -v e="$elapsed" 'BEGIN { printf "%.3f", 100 * t / 1e9 / e }'; }

# The daemon's share that Sondeo causes is its CPU with Sondeo minus its CPU
# without: first the graph with the source alone.
sleep 2
measure "$pipewire_pid" "$ltc_pid"
daemon_alone=$(share "$pipewire_pid")
ltc_alone=$(share "$ltc_pid")
quantum_alone=$(grep -o 'quantum [0-9]*' "$dir/ltcsource.out" | tail -1 | cut -d' ' -f2 || true)

# shellcheck disable=SC2086 # SONDEO_OPTIONS is a list of options, split on purpose
"$sondeo" ${SONDEO_OPTIONS--t} 0 0 >"$dir/sondeo.out" 2>"$dir/sondeo.err" &
pids+=($!)
sondeo_pid=$!
for _ in $(seq 300); do [ -s "$dir/sondeo.out" ] && break; sleep 0.1; done
[ -s "$dir/sondeo.out" ] || { echo "cpu_share: Sondeo decoded nothing" >&2; cat "$dir/sondeo.err" >&2; exit 1; }
sleep 2

lines_before=$(grep -c '^[0-9][0-9]:' "$dir/sondeo.out" || true)
measure "$sondeo_pid" "$ltc_pid" "$pipewire_pid"
lines=$(( $(grep -c '^[0-9][0-9]:' "$dir/sondeo.out" || true) - lines_before ))
quantum=$(grep -o 'quantum [0-9]*' "$dir/ltcsource.out" | tail -1 | cut -d' ' -f2 || true)
rate=$(grep -o 'mSampleRate = [0-9]*' "$dir/sondeo.out" | head -1 | cut -d' ' -f3 || true)

sondeo_share=$(share "$sondeo_pid")
daemon_with=$(share "$pipewire_pid")
awk -v a="$daemon_alone" -v w="$daemon_with" -v s="$sondeo_share" \
  'BEGIN { d = w - a; printf "%.3f %.3f\n", d, s + d }' >"$dir/sums"
read -r daemon_diff total <"$dir/sums"
echo "Sondeo capturing 25 fps LTC from a 48 kHz node, $seconds s each ($(nproc) cores):"
echo "  graph quantum ${quantum_alone:-?} frames with the source alone, ${quantum:-?} with Sondeo; Sondeo captures at ${rate:-?} Hz"
echo "  source alone:  pipewire $daemon_alone %, ltcsource $ltc_alone % of one core"
echo "  with Sondeo:   pipewire $daemon_with %, ltcsource $(share "$ltc_pid") %, Sondeo $sondeo_share % of one core ($lines frame lines)"
echo "  Sondeo's share: Sondeo $sondeo_share % + the daemon's difference $daemon_diff % = $total % of one core (target: under 0.5 %)"
uptime
