#!/usr/bin/env bash
# A minute of libFuzzer on each fuzz target, under AddressSanitizer and UBSan:
# the LTC decoder (detector and decoder) and the line protocol's parsers (frame
# and device lines as the LTC input reads them). Fails on a crash, a trap, a
# leak or a hang.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DKAIRON_FUZZ=ON -DKAIRON_TESTS=OFF \
  -DKAIRON_BENCHMARKS=OFF > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" --target sondeo_decoder_fuzz sondeo_lines_fuzz -j"$(nproc)" || exit 1

status=0
for run in "sondeo_decoder_fuzz sondeo/fuzz/seeds" "sondeo_lines_fuzz sondeo/fuzz/seeds-lines"; do
  read -r target seeds <<< "$run"
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus"/
  echo "== $target"
  # -timeout: one input taking this long counts as a hang.
  "$dir/fuzz/$target" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$PWD/$dir/fuzz/$target-" "$corpus" || status=1
  rm -rf "$corpus"
done
exit $status
