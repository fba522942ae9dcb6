#!/usr/bin/env bash
# Bench: how long from a hot-key press until its text has fully arrived in
# another process's line edit, with the real Kairon on a virtual X server.
# Each press is one `xdotool key` (its own start-up included); prints the
# median and the worst of the presses in milliseconds.
# Usage: typing-latency.sh <build tree> [presses]
set -uo pipefail
build=${1:?usage: typing-latency.sh <build tree> [presses]}
presses=${2:-30}
if [ -z "${KAIRON_TEST_XVFB:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 3000)) -s "-screen 0 1280x800x24" \
    env KAIRON_TEST_XVFB=1 "$0" "$build" "$presses"
fi
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Kairon" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
cat >"$XDG_CONFIG_HOME/Kairon/Kairon.conf" <<CONF
[General]
useHotKeyPlugin=true
hotKey_stroke=t
hotKey_modifierAPPLE=1
hotKey_modifierALT=1
hotKey_format=%H:%M:%S:%F/
CONF
"$build/bin/Kairon" >"$work/kairon.log" 2>&1 &
pids+=("$!")
timeout 30 xdotool search --sync --onlyvisible --name '^Kairon$' >/dev/null || { echo "Kairon did not start"; exit 1; }
"$build/tests/hotkey_typing_target" >"$work/target.log" 2>&1 &
pids+=("$!")
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Kairon typing target$' | head -1)
xdotool windowfocus --sync "$wid"
sleep 0.5

# What xdotool itself takes to press and release a key nobody grabs.
base=()
for _ in $(seq 10); do
  start=$(date +%s%N); xdotool key shift; base+=($(( ($(date +%s%N) - start) / 1000000 )))
done
mapfile -t base_sorted < <(printf '%s\n' "${base[@]}" | sort -n)

times=()
for i in $(seq "$presses"); do
  start=$(date +%s%N)
  xdotool key ctrl+alt+t
  # Each press ends with "/": wait for the i-th one to reach the line edit.
  until [ "$(grep '^text ' "$work/target.log" | tail -1 | tr -cd / | wc -c)" -ge "$i" ]; do
    sleep 0.002
    [ $(( ($(date +%s%N) - start) / 1000000 )) -lt 5000 ] || { echo "press $i typed nothing"; cat "$work"/*.log; exit 1; }
  done
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
done
mapfile -t sorted < <(printf '%s\n' "${times[@]}" | sort -n)
echo "hot-key press to text in the target, $presses presses (12 characters each):"
echo "  median ${sorted[$((presses / 2))]} ms, worst ${sorted[$((presses - 1))]} ms"
echo "  (xdotool alone, pressing Shift: median ${base_sorted[5]} ms)"
echo "  load: $(uptime)"
