#!/usr/bin/env bash
# The real Kairon of a build tree with two LTC sources on a private PipeWire:
# each Audio LTC input runs a Sondeo child; a source that goes away ends its
# Sondeo, which Kairon collects (no zombie); closing Kairon, from its menu or
# with SIGTERM, SIGINT or SIGHUP, ends it with status 0 and leaves no Sondeo. Usage: kairon-closes-cleanly.sh <build tree>
set -uo pipefail
build=${1:?usage: kairon-closes-cleanly.sh <build tree>}
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/install-deps.sh installs it)"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under xvfb-run -a"; exit 1; }
unset QT_QPA_PLATFORM
# In a sanitizer build: libxkbcommon-x11 (under Qt's X11 platform) copies
# fixed-length strings with strndup, which the strict string check misreads
# as an overflow. A later option overrides an earlier one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

work=$(mktemp -d)
pids=()
kairon=
cleanup() {
  [ -n "$kairon" ] && kill "$kairon" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL after ${SECONDS}s: $*"; echo "--- Kairon's output:"; grep -v -E "^(processTCLine|i [0-9])" "$work/kairon.log" | grep -A25 -m1 -E "ERROR: AddressSanitizer|runtime error" ; grep -v -E "^(processTCLine|i [0-9])" "$work/kairon.log" | tail -15; exit 1; }

source "$(dirname "$0")/../../../tools/testsupport/private-pipewire.sh"
mkdir -p "$work/config"
export XDG_CONFIG_HOME=$work/config
private_pipewire_start "$work" || fail "private PipeWire did not start"
pids+=("$pipewire_pid")

start_source() { # name -> pid in $source_pid
  ltcsource_start "$build" "$work/$1.log" --name "$1" --fps 25 || fail "ltcsource $1 did not get ready"
  source_pid=$ltcsource_pid
}

# "pid state" of each Sondeo child of a process, zombies included; with
# "watcher", the device watcher (Sondeo -w) instead of the readers.
sondeo_children() {
  local parent=$1 kind=${2:-reader} s line comm state ppid rest p
  for s in /proc/[0-9]*/stat; do
    line=$(cat "$s" 2>/dev/null) || continue
    comm=${line#*(}; comm=${comm%)*}
    rest=${line##*) }
    read -r state ppid _ <<< "$rest"
    if [ "$ppid" = "$parent" ] && [ "$comm" = Sondeo ]; then
      p=${s#/proc/}; p=${p%/stat}
      if tr '\0' '\n' < "/proc/$p/cmdline" 2>/dev/null | grep -qx -- -w; then
        [ "$kind" = watcher ] && echo "$p $state"
      else
        [ "$kind" = reader ] && echo "$p $state"
      fi
    fi
  done
}

wait_for() { # seconds command...: true once the command is
  local end=$((SECONDS + $1)); shift
  while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.1; done
  "$@"
}

for how in menu SIGTERM SIGINT SIGHUP; do
  start_source A; a=$source_pid
  start_source B; b=$source_pid
  # A background job of a script starts with SIGINT ignored, which Kairon
  # respects: give it the defaults a terminal's foreground job has.
  env --default-signal=INT,HUP "$build/bin/Kairon" >"$work/kairon.log" 2>&1 &
  kairon=$!
  two_running() {
    kill -0 "$kairon" 2>/dev/null || fail "Kairon ended while starting"
    [ "$(sondeo_children "$kairon" | awk '$2 != "Z"' | wc -l)" -eq 2 ]
  }
  wait_for 20 two_running || fail "Kairon does not run two Sondeo children: $(sondeo_children "$kairon")"
  recorded=$( (sondeo_children "$kairon"; sondeo_children "$kairon" watcher) | awk '{print $1}')

  kill "$b"; wait "$b" 2>/dev/null
  one_left() { [ "$(sondeo_children "$kairon" | wc -l)" -eq 1 ]; }
  wait_for 5 one_left || fail "the Sondeo of a stopped source is left over: $(sondeo_children "$kairon")"

  if [ "$how" = menu ]; then
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kairon$' | head -1)
    [ -n "$wid" ] || fail "no window named Kairon appeared"
    # No window manager under Xvfb: a --sync focus may wait forever.
    timeout 5 xdotool windowfocus "$wid"; sleep 0.3
    xdotool key --clearmodifiers alt+k; sleep 0.5; xdotool key --clearmodifiers q
  else
    kill -"$how" "$kairon"
  fi
  gone() { ! kill -0 "$kairon" 2>/dev/null; }
  wait_for 10 gone || fail "Kairon still runs after closing it ($how)"
  status=0
  wait "$kairon" 2>/dev/null || status=$?
  kairon=
  [ "$status" -eq 0 ] || fail "Kairon ended with status $status after $how (ended by the signal?)"
  no_sondeo() { for p in $recorded; do [ "$(cat /proc/"$p"/comm 2>/dev/null)" = Sondeo ] && return 1; done; return 0; }
  # Quitting stops and collects every reader and the device watcher itself.
  no_sondeo || fail "Sondeo still runs when Kairon has ended ($how): $(for p in $recorded; do
    echo "$p: $(tr '\0' ' ' < "/proc/$p/cmdline" 2>/dev/null)"; done)"
  grep -q "received; quitting" "$work/kairon.log" || [ "$how" = menu ] || fail "no quit by $how in the log"
  echo "Kairon closed ($how): status 0, no Sondeo left, no zombie"
  kill "$a"; wait "$a" 2>/dev/null
done
