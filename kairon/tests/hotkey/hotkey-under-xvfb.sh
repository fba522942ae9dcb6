#!/usr/bin/env bash
# The real Kairon of a build tree types the time of a Constant Time input into
# another process's focused line edit when xdotool presses its hot key, on a
# virtual X server of its own: with modifiers, with them still held, with
# NumLock on, held down (auto-repeat), as a bare key; a second Kairon finds
# the combination taken, says so and runs on; without an X server Kairon
# says why and runs on.
# Usage: hotkey-under-xvfb.sh <build tree>
set -uo pipefail
build=${1:?usage: hotkey-under-xvfb.sh <build tree>}
command -v xdotool >/dev/null || { echo "needs xdotool (scripts/install-deps.sh installs it)"; exit 1; }
if [ -z "${KAIRON_TEST_XVFB:-}" ]; then
  # A random first server number: parallel xvfb-run -a calls race for the same one.
  exec xvfb-run -a -n $((200 + RANDOM % 3000)) -s "-screen 0 1280x800x24" \
    env KAIRON_TEST_XVFB=1 "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Kairon" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# libxkbcommon-x11 copies fixed-length strings with strndup, which ASan's
# strict string check misreads as an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do echo "--- $f:"; cat "$f"; done
  exit 1
}

# Constant time 12:34:56:07 at 30 fps plus an offset of 4 seconds: 12:35:00:07.
expected="<12:35:00:07>"
settings() { # stroke ctrl alt shift
  cat >"$XDG_CONFIG_HOME/Kairon/Kairon.conf" <<CONF
[General]
ConstantTimeEnabled=true
ConstantTimeValue_HR=12
ConstantTimeValue_MN=34
ConstantTimeValue_SC=56
ConstantTimeValue_FR=7
useHotKeyPlugin=true
hotKey_stroke=$1
hotKey_modifierAPPLE=$2
hotKey_modifierALT=$3
hotKey_modifierSHIFT=$4
hotKey_format=<%H:%M:%S:%F>
hotKey_offsetPlus=true
hotKey_offsetSecond=4
CONF
}

kairon_pid=
start_kairon() { # log name
  "$build/bin/Kairon" >"$work/$1.log" 2>&1 &
  kairon_pid=$!
  pids+=("$kairon_pid")
  local wid
  wid=$(timeout 30 xdotool search --all --sync --onlyvisible --pid "$kairon_pid" --name '^Kairon$' | head -1)
  [ -n "$wid" ] || fail "no Kairon window appeared"
  kairon_wid=$wid
  # The first row of the table is Constant Time: selecting it makes it the active input.
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers Right
  sleep 0.5
}
stop_kairon() {
  kill "$kairon_pid"; wait "$kairon_pid" 2>/dev/null; kairon_pid=
}

# The line edit of a second process, which reports its text on standard output.
target_out=$work/target.log
"$build/tests/hotkey_typing_target" >"$target_out" 2>"$work/target-err.log" &
pids+=("$!")
for _ in $(seq 100); do grep -q '^ready$' "$target_out" && break; sleep 0.1; done
grep -q '^ready$' "$target_out" || fail "the typing target did not start"
target_wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Kairon typing target$' | head -1)
[ -n "$target_wid" ] || fail "no typing target window"

focus_target() { xdotool windowfocus --sync "$target_wid"; sleep 0.2; }
text() { grep '^text ' "$target_out" | tail -1 | cut -c6-; }
clear_text() { focus_target; xdotool key --clearmodifiers ctrl+a BackSpace; sleep 0.3; }
expect_text() { # expected description
  local got=
  for _ in $(seq 30); do got=$(text); [ "$got" = "$1" ] && break; sleep 0.1; done
  sleep 0.5 # nothing more may arrive
  got=$(text)
  [ "$got" = "$1" ] || fail "$2: the line edit holds '$got', expected '$1'"
  echo "ok: $2"
}

settings t 1 1 0
start_kairon first
focus_target

xdotool key ctrl+alt+t
expect_text "$expected" "Ctrl+Alt+T types the shifted constant time"
xdotool key ctrl+alt+t
expect_text "$expected$expected" "a second press types it once more"

clear_text
# Modifiers still held while the typing starts: they do not change the text.
xdotool keydown ctrl+alt+t; sleep 0.2; xdotool keyup t; sleep 0.5; xdotool keyup alt ctrl
expect_text "$expected" "typing with Ctrl and Alt still held"
xdotool type x
expect_text "${expected}x" "Ctrl and Alt are up again afterwards"

clear_text
xdotool key Num_Lock
xdotool key ctrl+alt+t
expect_text "$expected" "NumLock on"
xdotool key Num_Lock

clear_text
# Held past the auto-repeat delay: one press, one time.
xdotool keydown ctrl+alt+t; sleep 1.5; xdotool keyup t alt ctrl
expect_text "$expected" "a held hot key types once"

# A second Kairon cannot have the combination: it says so and runs on.
"$build/bin/Kairon" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
for _ in $(seq 100); do grep -q 'Cannot register the hot key' "$work/second.log" && break; sleep 0.1; done
grep -q 'Cannot register the hot key Control+Alt+T: another program already uses it' "$work/second.log" ||
  fail "the second Kairon did not report the taken combination"
sleep 1
kill -0 "$second" 2>/dev/null || fail "the second Kairon ended"
kill "$second"; wait "$second" 2>/dev/null
echo "ok: a taken combination is reported and Kairon runs on"

# Changing the key in the preference pane moves the grab: Ctrl+Alt+G types,
# Ctrl+Alt+T no longer does.
xdotool windowfocus --sync "$kairon_wid"
xdotool key --clearmodifiers ctrl+comma
prefs=$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$kairon_pid" --name '^Preferences$' | head -1)
[ -n "$prefs" ] || fail "no preferences window"
xdotool windowfocus --sync "$prefs"
sleep 0.3
# The outline has the focus: type-ahead selects the Hotkey pane; the hot-key
# field follows its on/off switch in the focus chain.
xdotool type --delay 50 Hotkey
sleep 0.3
xdotool key Tab Tab
sleep 0.2
xdotool type g
sleep 0.5
grep -q "^hotKey_stroke=g$" "$XDG_CONFIG_HOME/Kairon/Kairon.conf" ||
  fail "the pane did not store the new hot key: $(grep hotKey_stroke "$XDG_CONFIG_HOME/Kairon/Kairon.conf")"
clear_text
xdotool key ctrl+alt+t
sleep 0.5
xdotool key ctrl+alt+g
expect_text "$expected" "the hot key moved with the pane to Ctrl+Alt+G"

# The pane's on/off switch (just before the hot-key field): off stops the
# typing, on again types once per press.
toggle_typist() {
  xdotool windowfocus --sync "$prefs"; sleep 0.2
  xdotool key shift+Tab space Tab; sleep 0.3
}
toggle_typist
grep -q '^useHotKeyPlugin=false$' "$XDG_CONFIG_HOME/Kairon/Kairon.conf" || fail "the pane did not switch the typist off"
clear_text
xdotool key ctrl+alt+g
expect_text "" "switched off, the hot key types nothing"
toggle_typist
grep -q '^useHotKeyPlugin=true$' "$XDG_CONFIG_HOME/Kairon/Kairon.conf" || fail "the pane did not switch the typist on"
focus_target
xdotool key ctrl+alt+g
expect_text "$expected" "switched on again, one press types once"
xdotool key ctrl+alt+g
expect_text "$expected$expected" "and the next press once more"
stop_kairon

# A bare key, no modifier.
settings q 0 0 0
start_kairon bare
clear_text
xdotool key q
expect_text "$expected" "a bare hot key"
stop_kairon
# No X server to grab on (offscreen stands in for Wayland without XWayland):
# Kairon says why, once, and runs on.
settings t 1 1 0
"$build/bin/Kairon" -platform offscreen >"$work/offscreen.log" 2>&1 &
offscreen=$!
pids+=("$offscreen")
sleep 2
kill -0 "$offscreen" 2>/dev/null || fail "Kairon without an X server ended"
said=$(grep -c 'The global hot key cannot work: Kairon does not run on an X server' "$work/offscreen.log")
[ "$said" -eq 1 ] || fail "without an X server Kairon said why $said times"
kill "$offscreen"; wait "$offscreen" 2>/dev/null
echo "ok: without an X server Kairon says why once and runs on"
echo "all hot-key typing checks passed"
