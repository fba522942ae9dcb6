#!/usr/bin/env bash
# The long run of the application with twelve Audio LTC inputs while sources
# come and go and readers are killed (ltcinput_soak; see its header). A
# benchmark, not a test: run it by hand, it prints figures.
#
#   soak.sh BUILD_DIR [MINUTES] [REPORT_MINUTES]
#
# The programs it runs are copied out of the build tree first, so the tree
# may be rebuilt while the soak runs. Kairon's own log goes to soak-kairon.log
# beside the copy; the figures to standard output.
set -euo pipefail
case "${1:-}" in -h|--help|"") sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=$(cd "$1" && pwd)
minutes=${2:-60}
report=${3:-10}
[ -x "$build/bench/ltcinput_soak" ] || { echo "no $build/bench/ltcinput_soak: build with -DKAIRON_BENCHMARKS=ON" >&2; exit 1; }

copy=$(mktemp -d "${TMPDIR:-/tmp}/kairon-soak.XXXXXX")
for d in bench bin lib libexec share; do
  [ -d "$build/$d" ] && cp -a "$build/$d" "$copy/"
done
echo "soak: $minutes min from a copy of $build in $copy; started $(date -u '+%F %T') UTC"
echo "soak: load at start: $(uptime)"
export KAIRON_BUILD_DIR=$copy
status=0
"$copy/bench/ltcinput_soak" --minutes "$minutes" --report-minutes "$report" 2>"$copy/soak-kairon.log" || status=$?
echo "soak: ended $(date -u '+%F %T') UTC with status $status; load: $(uptime)"
echo "soak: Kairon's log: $copy/soak-kairon.log ($(grep -c '' "$copy/soak-kairon.log") lines; $(grep -c 'ERROR' "$copy/soak-kairon.log") ERROR lines)"
exit $status
