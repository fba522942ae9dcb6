#!/usr/bin/env bash
# Prints the CPU share of one capturing Sondeo process: a private PipeWire
# daemon, one ltcsource node playing 25 fps LTC, and Sondeo decoding it in
# real time for a while. A measurement to read, not a test: it asserts nothing.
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

# shellcheck disable=SC2086 # SONDEO_OPTIONS is a list of options, split on purpose
"$sondeo" ${SONDEO_OPTIONS--t} 0 0 >"$dir/sondeo.out" 2>"$dir/sondeo.err" &
pids+=($!)
sondeo_pid=$!
for _ in $(seq 300); do [ -s "$dir/sondeo.out" ] && break; sleep 0.1; done
[ -s "$dir/sondeo.out" ] || { echo "cpu_share: Sondeo decoded nothing" >&2; cat "$dir/sondeo.err" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }   # utime + stime
hz=$(getconf CLK_TCK)
lines_before=$(grep -c '^[0-9][0-9]:' "$dir/sondeo.out" || true)
declare -A before
for pid in $sondeo_pid $ltc_pid $pipewire_pid; do before[$pid]=$(ticks "$pid"); done
start=$(date +%s.%N)
sleep "$seconds"
end=$(date +%s.%N)
declare -A after
for pid in $sondeo_pid $ltc_pid $pipewire_pid; do after[$pid]=$(ticks "$pid"); done
lines=$(( $(grep -c '^[0-9][0-9]:' "$dir/sondeo.out" || true) - lines_before ))

share() { awk -v t=$(( after[$1] - before[$1] )) -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", 100 * t / hz / (e - s) }'; }
elapsed=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
echo "Sondeo capturing 25 fps LTC from a 48 kHz node for $elapsed s ($lines frame lines, $(nproc) cores):"
echo "  Sondeo     CPU share: $(share "$sondeo_pid") % of one core"
echo "  ltcsource  CPU share: $(share "$ltc_pid") % of one core"
echo "  pipewire   CPU share: $(share "$pipewire_pid") % of one core"
