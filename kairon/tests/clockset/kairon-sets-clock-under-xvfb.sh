#!/usr/bin/env bash
# The real Kairon, in a staged copy of the tree with a set-user-ID Clockset,
# run as a test user on a virtual X server, with the demo LTC source (time of
# day +2.5 s) on a private PipeWire and a private polkitd whose rules the test
# sets. Kairon runs under strace, which intercepts every clock call in its
# process tree; a probe in the same traced tree first proves that it does.
# Checks the refusal sheets (informational, no signal) name their inputs; with
# a green LTC input, Set Clock runs Clockset with a target time within 100 ms
# of the LTC time and the "Clock Set" sheet appears; a refused authorization
# shows the "Authorization" sheet. Usage: kairon-sets-clock-under-xvfb.sh <build tree>
# CLOCKSET_TEST_KEEP=1 keeps the work folder (logs, trace) for a look afterwards.
set -uo pipefail
build=$(cd "${1:?usage: kairon-sets-clock-under-xvfb.sh <build tree>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../clockset/tests/enter-polkit-sandbox.sh"
enter_polkit_sandbox "$build" "setpriv Xvfb xdotool xclip pipewire pw-cli /usr/bin/pkcheck" "$0" "$@"
unset QT_QPA_PLATFORM KAIRON_BUILD_DIR WAYLAND_DISPLAY
# Sanitizer builds: LeakSanitizer cannot run under ptrace; libxkbcommon-x11's
# strndup of fixed-length strings trips the strict string check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0"

user='kairon-ok'
work=$(mktemp -d /tmp/kairon-sets-clock.XXXXXX)
chmod 755 "$work"
pids=()
kairon=
cleanup() {
  [ -n "$kairon" ] && kill "$kairon" 2>/dev/null
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  remove_test_users
  if [ -n "${CLOCKSET_TEST_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL after ${SECONDS}s: $*"
  echo "--- Kairon's output:"; grep -v -E "^(processTCLine|i [0-9])" "$work/kairon.log" | tail -20
  exit 1
}
make_test_users || { echo "FAIL: cannot make the test users"; exit 1; }
# An array, not a function: a function in the background would be a subshell
# whose id is not the daemon's.
as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)

# The tree: the build's libraries and resources, Kairon's own copy (so the
# tree is found around it) and Clockset installed as its repair leaves it.
tree=$work/tree
install -d -m 755 "$tree" "$tree/bin" "$tree/libexec" "$tree/libexec/kairon"
ln -s "$build/lib" "$tree/lib"
ln -s "$build/share" "$tree/share"
install -m 755 "$build/bin/Kairon" "$tree/bin/"
install -o root -g root -m 4755 "$build/libexec/kairon/Clockset" "$tree/libexec/kairon/"
home=$work/home
install -d -o "$user" -m 700 "$home" "$home/run" "$home/config" "$home/state"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state
export PIPEWIRE_RUNTIME_DIR=$home/run PIPEWIRE_REMOTE=pipewire-0 PIPEWIRE_LOG_SYSTEMD=false

# A virtual X server that the test user may use (no access control). Xvfb
# picks a free display itself and names it once it listens: a number picked
# here could be taken by a parallel test's server between the check and the
# start (seen: a client reached a server that then went away).
Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do
  grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer: $(cat "$work/xvfb.log")"

"${as_user[@]}" pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do "${as_user[@]}" timeout 2 pw-cli info 0 >/dev/null 2>&1 && break; sleep 0.1; done
"${as_user[@]}" timeout 2 pw-cli info 0 >/dev/null 2>&1 || fail "private PipeWire did not start: $(cat "$work/pipewire.log")"

source_name="Kairon Test LTC"
"${as_user[@]}" "$build/bin/ltcsource" --name "$source_name" --fps 25 --offset 2.5 >"$work/ltcsource.log" 2>&1 &
source_pid=$!
pids+=("$source_pid")
for _ in $(seq 100); do grep -q '^ltcsource: ready' "$work/ltcsource.log" && break; sleep 0.1; done
grep -q '^ltcsource: ready' "$work/ltcsource.log" || fail "ltcsource did not get ready: $(cat "$work/ltcsource.log")"

# shellcheck disable=SC2016 # the inner shell expands them
strace -f -qq -u "$user" -o "$work/trace" \
  -e trace=clock_settime,settimeofday,clock_adjtime \
  -e inject=clock_settime,settimeofday,clock_adjtime:retval=0 \
  /bin/bash -c '"$0" retval || exit 99; exec "$@"' "$build/tests/clockset_injection_probe" \
  "$tree/bin/Kairon" >"$work/kairon.log" 2>&1 &
kairon=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kairon$' | head -1)
[ -n "$wid" ] || { wait "$kairon"; [ $? -eq 99 ] && fail "the clock calls were not intercepted; Kairon was not started"; fail "no window named Kairon appeared"; }

copy() { # keys... : types them into the focused window, leaves the clipboard in $clip
  xdotool key --clearmodifiers "$@"
  sleep 0.3
  clip=$(xclip -o -selection clipboard 2>/dev/null || true)
}
focus_main() { timeout 5 xdotool windowfocus "$wid"; sleep 0.2; }

# select_row NAME: moves the table's selection to the row of that input
# (Ctrl+Home, then Right to the text column, which copies as the row's text).
select_row() {
  focus_main
  xdotool key --clearmodifiers ctrl+Home Right
  local _
  for _ in $(seq 12); do
    copy ctrl+c
    [ "${clip%%$'\n'*}" = "$1" ] && { sleep 0.5; return 0; }
    xdotool key --clearmodifiers Down
  done
  fail "no row named '$1' (last: '${clip%%$'\n'*}')"
}

# set_clock_expect TITLE: Clock ▸ Set Clock, then the sheet titled TITLE on
# the screen; its text (as Kairon logs every sheet) in $sheet; the sheet is
# closed again.
set_clock_expect() {
  focus_main
  xdotool key --clearmodifiers alt+c; sleep 0.3; xdotool key --clearmodifiers s
  local sheet_wid
  sheet_wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^($1)\$" | head -1)
  [ -n "$sheet_wid" ] || fail "no sheet '$1' appeared"
  local title
  title=$(xdotool getwindowname "$sheet_wid")
  timeout 5 xdotool windowfocus "$sheet_wid"; sleep 0.2
  sheet=$(grep -F "$title: " "$work/kairon.log" | tail -1)
  xdotool key --clearmodifiers Escape; sleep 0.3
}

# Wait for the LTC input to turn green: its row, then the active area, name it.
ltc_row=
for _ in $(seq 10); do
  focus_main
  xdotool key --clearmodifiers ctrl+Home Right
  for _ in $(seq 4); do
    copy ctrl+c
    case ${clip%%$'\n'*} in *"$source_name"*) ltc_row=${clip%%$'\n'*}; break ;; esac
    xdotool key --clearmodifiers Down
  done
  [ -n "$ltc_row" ] && break
  sleep 0.5
done
[ -n "$ltc_row" ] || fail "no input of '$source_name' is listed"
echo "LTC input: $ltc_row"

select_row "System Time"
set_clock_expect "Cannot Sync"
[[ "$sheet" == *"System Time is for informational use and cannot be used to set the system clock."* ]] ||
  fail "the Cannot Sync sheet says: $sheet"
echo "ok: System Time is refused with the Cannot Sync sheet"

# set_clock_until TITLE: Set Clock until the sheet TITLE appears. On a loaded
# machine without real-time scheduling the LTC input's light may flicker to
# yellow or red for a moment; Set Clock then refuses it with the "Unreliable
# Time Signal" or "No Time Signal" sheet naming it, and the next try goes on.
set_clock_until() {
  local attempt
  for attempt in $(seq 30); do
    before=$(date +%s.%N)
    set_clock_expect "$1|Unreliable Time Signal|No Time Signal"
    after=$(date +%s.%N)
    [[ "$sheet" == "$1: "* ]] && return 0
    case $sheet in
      "Unreliable Time Signal: $ltc_row has been unreliable recently"*) refused_yellow=1 ;;
      "No Time Signal: $ltc_row has no usable time signal"*) refused_red=1 ;;
      *) fail "a refusal sheet says: $sheet" ;;
    esac
    sleep 1
  done
  fail "no $1 sheet after $attempt tries; the last sheet says: $sheet"
}

select_row "$ltc_row"
refused_yellow=0 refused_red=0
set_clock_until "Clock Set"
[[ "$sheet" == "Clock Set: The system clock was moved by "*" to the time of $ltc_row." ]] ||
  fail "the Clock Set sheet says: $sheet"
moved=$(sed -n -E 's/.*moving it by (-?[0-9]+) s (-?[0-9]+) us\..*/\1 \2/p' "$work/kairon.log" | tail -1)
set_at=$(sed -n -E 's/.*clock_settime\(CLOCK_REALTIME, \{tv_sec=([0-9]+), tv_nsec=([0-9]+)\}\) = .*INJECTED.*/\1 \2/p' "$work/trace" |
         awk '{ printf "%d.%09d\n", $1, $2 }')
[ "$(printf '%s' "$set_at" | grep -c .)" = 1 ] || fail "clock calls: '$set_at'"
error=$(awk -v m="$moved" 'BEGIN { split(m, a, " "); printf "%.3f", a[1] + a[2] / 1e6 - 2.5 }')
echo "Kairon moved the clock by $moved (s us); the LTC source is 2.5 s ahead: error $error s"
# Clockset applied exactly the delta Kairon passed, to the clock it read.
awk -v t="$set_at" -v b="$before" -v a="$after" -v m="$moved" \
  'BEGIN { split(m, d, " "); x = d[1] + d[2] / 1e6; exit !(t >= b + x - 0.001 && t <= a + x + 0.001) }' ||
  fail "the clock was set to $set_at, not $moved after a time within $before .. $after"
awk -v e="$error" 'BEGIN { exit !(e >= -0.1 && e <= 0.1) }' || fail "the target is $error s off the LTC time"
echo "ok: Set Clock with the green LTC input set the clock to the LTC time"

# polkit no longer knows this user: the right would need an administrator's
# password, and no authentication agent runs here to ask for it.
sed -i 's/subject.user == "kairon-ok"/subject.user == "kairon-nobody"/' "$POLKIT_SANDBOX_RULES/clockset-test.rules"
sleep 2 # polkitd reloads changed rules within a second or so
set_clock_until "Authorization"
[ "$sheet" = "Authorization: Unable to preauthorize. Error -60007" ] || fail "the Authorization sheet says: $sheet"
echo "ok: a right that needs authentication nobody can give shows the Authorization sheet with its error"

# polkit now refuses this user outright.
cat >"$POLKIT_SANDBOX_RULES/00-deny-kairon-ok.rules" <<'RULES'
polkit.addRule(function(action, subject) {
    if (action.id == "org.kairon.kairon.set-the-time" && subject.user == "kairon-ok")
        return polkit.Result.NO;
});
RULES
sleep 2
set_clock_until "Authorization"
[[ "$sheet" == "Authorization: Unable to preauthorize. (-60005)"* ]] || fail "the Authorization sheet says: $sheet"
[ "$(grep -c 'CLOCK_REALTIME' "$work/trace")" = 1 ] || fail "the clock was set after a refusal"
echo "ok: a refused authorization shows the Authorization sheet"

# The source stops: the input turns red and is refused with its own sheet.
kill "$source_pid"
sleep 2
set_clock_expect "No Time Signal"
[[ "$sheet" == *"$ltc_row has no usable time signal"* ]] || fail "the No Time Signal sheet says: $sheet"
echo "ok: a red input is refused with the No Time Signal sheet"
[ "$refused_yellow" = 1 ] && echo "ok: (on the way) a yellow LTC input was refused with the Unreliable Time Signal sheet"
[ "$refused_red" = 1 ] && echo "ok: (on the way) a red LTC input was refused with the No Time Signal sheet"
echo "all Kairon clock-setting checks passed"
