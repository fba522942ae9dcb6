#!/usr/bin/env bash
# The three clocks in the real Kairon of a build tree, on a virtual X server
# of its own with a real tray host (trayer): each clock appears when its
# setting is switched on in the preferences window; a drag moves the small
# clock and stops its top edge at the screen's top; clicking the large clock
# leaves the keyboard focus where it was; the clocks and the small clock's
# place come back at the next launch; the tray menu's "Quit Kairon" ends
# Kairon; a copy of the tree without the clocks' interface files alerts; a
# small clock closed by the window manager stays closed at the next launch.
# Usage: clocks-under-xvfb.sh <build tree>
set -uo pipefail
build=$(cd "${1:?usage: clocks-under-xvfb.sh <build tree>}" && pwd)
for tool in xdotool trayer xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh installs it)"; exit 1; }
done
if [ -z "${KAIRON_TEST_XVFB:-}" ]; then
  # A random first server number: parallel xvfb-run -a calls race for the same one.
  exec xvfb-run -a -n $((200 + RANDOM % 3000)) -s "-screen 0 1280x800x24" \
    env KAIRON_TEST_XVFB=1 "$0" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# libxkbcommon-x11 copies fixed-length strings with strndup, which the strict
# string check of a sanitizer build misreads as an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

log=$work/kairon.log
fail() { echo "FAIL: $*"; echo "--- Kairon's output:"; cat "$log"; exit 1; }
window() { timeout "${2:-20}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }
gone() { # window name: true once no visible window has that name
  for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}
position() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p'; }
settled_position() { # window expected-x expected-y: its position once it got there (or after 5 s)
  local px py
  for _ in $(seq 50); do
    read -r px py < <(position "$1")
    [ "$px" = "$2" ] && [ "$py" = "$3" ] && break
    sleep 0.1
  done
  echo "$px $py"
}
start_kairon() { # [tree]: starts Kairon, waits for its main window
  "${1:-$build}/bin/Kairon" >>"$log" 2>&1 &
  kairon=$!
  pids+=("$kairon")
}
wait_main() {
  main=$(window '^Kairon$' 30)
  [ -n "$main" ] || fail "no main window"
}
# Selects a pane in the preferences window by typing the start of its name
# into the outline (short: the outline forgets typed letters after a pause),
# then toggles the pane's first check box from the keyboard.
switch_on_in_preferences() { # start of the pane's name
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers ctrl+comma
  prefs=$(window '^Preferences$' 10)
  [ -n "$prefs" ] || fail "the preferences window did not open"
  # A click on the outline's first row ("General") puts the focus there.
  eval "$(xdotool getwindowgeometry --shell "$prefs")"
  xdotool mousemove --sync $((X + 40)) $((Y + 22)) click 1
  sleep 0.3
  xdotool type --delay 30 "$1"
  sleep 0.3
  xdotool key --clearmodifiers Tab space
  sleep 0.5
}

# Trayer: the tray host, a panel along the top right.
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 0.5

start_kairon
wait_main

# Small clock: switched on in its pane, it appears.
switch_on_in_preferences Sm
small=$(window '^Small Clock$')
[ -n "$small" ] || fail "the small clock did not appear"
read -r x y < <(position "$small")
echo "small clock at $x,$y"

# A drag keeps the point under the cursor: the window moves as far as the pointer.
xdotool mousemove --sync $((x + 15)) $((y + 15)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove --sync $((x + 15 + step * 40)) $((y + 15 + step * 30)); sleep 0.05; done
xdotool mouseup 1
read -r nx ny < <(settled_position "$small" $((x + 200)) $((y + 150)))
if [ "$nx" -ne $((x + 200)) ] || [ "$ny" -ne $((y + 150)) ]; then
  fail "a drag by 200,150 moved the small clock from $x,$y to $nx,$ny"
fi
# Dragged up past the screen's top, its top edge stops there; sideways it follows.
xdotool mousemove --sync $((nx + 15)) $((ny + 15)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove --sync $((nx + 15 + step * 20)) $((ny + 15 - step * 80)); sleep 0.05; done
xdotool mousemove --sync $((nx + 115)) 2
xdotool mouseup 1
read -r tx ty < <(settled_position "$small" $((nx + 100)) 0)
if [ "$ty" -ne 0 ] || [ "$tx" -ne $((nx + 100)) ]; then
  fail "dragged above the top the small clock went to $tx,$ty (expected $((nx + 100)),0)"
fi
echo "dragged to $nx,$ny, then pinned at the top at $tx,$ty"

# Large clock: switched on, it appears; clicking it leaves the focus alone.
switch_on_in_preferences La
large=$(window '^Large Clock$')
[ -n "$large" ] || fail "the large clock did not appear"
xdotool windowfocus --sync "$prefs"
before=$(xdotool getwindowfocus)
read -r lx ly < <(position "$large")
xdotool mousemove --sync $((lx + 40)) $((ly + 30)) click 1
sleep 0.5
after=$(xdotool getwindowfocus)
[ "$before" = "$after" ] || fail "clicking the large clock moved the focus from $before to $after"
echo "large clock at $lx,$ly; focus stayed on window $after"

# Tray clock: switched on, trayer embeds one item.
switch_on_in_preferences Me
tray_item() {
  for _ in $(seq 50); do
    local panel id
    panel=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] && id=$(xwininfo -tree -id "$panel" | awk '/"Kairon"/ {print $1; exit}')
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}
item=$(tray_item)
[ -n "$item" ] || { xwininfo -root -tree >&2; fail "no tray item appeared"; }
echo "tray item $item"

# The settings and the small clock's place are kept: a new launch shows all
# three where they were.
xdotool key --clearmodifiers ctrl+q 2>/dev/null
kill "$kairon" 2>/dev/null
wait "$kairon" 2>/dev/null
gone '^Small Clock$' || fail "the small clock outlived Kairon"
start_kairon
wait_main
small=$(window '^Small Clock$')
[ -n "$small" ] || fail "the small clock did not come back at the next launch"
[ -n "$(window '^Large Clock$')" ] || fail "the large clock did not come back at the next launch"
read -r rx ry < <(settled_position "$small" "$tx" "$ty")
if [ "$rx" -ne "$tx" ] || [ "$ry" -ne "$ty" ]; then fail "the small clock came back at $rx,$ry, not $tx,$ty"; fi
item=$(tray_item)
[ -n "$item" ] || fail "the tray item did not come back at the next launch"
echo "next launch: the clocks are back, the small clock at $rx,$ry"

# The tray menu: Up from the top of a fresh menu wraps to its last item, Quit Kairon.
eval "$(xdotool getwindowgeometry --shell "$item")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 0.7
xdotool key --clearmodifiers Up Return
for _ in $(seq 100); do kill -0 "$kairon" 2>/dev/null || break; sleep 0.1; done
kill -0 "$kairon" 2>/dev/null && fail "Kairon still runs after Quit Kairon in the tray menu"
wait "$kairon"
status=$?
[ "$status" -eq 0 ] || fail "Kairon exited with status $status after Quit Kairon"
echo "Quit Kairon in the tray menu ended Kairon"

# A copy of the tree without the clocks' interface files: an alert for each
# clock at launch, then Kairon carries on.
copy=$work/tree
mkdir -p "$copy"
cp -a "$build/bin" "$build/lib" "$build/share" "$copy/"
rm "$copy/share/kairon/smallClock.ui" "$copy/share/kairon/TimeClock.ui"
start_kairon "$copy"
for file in smallClock TimeClock; do
  alert=$(window "^$file\\.ui\$" 30)
  [ -n "$alert" ] || fail "no alert for the missing $file.ui"
  xdotool windowfocus --sync "$alert"
  xdotool key --clearmodifiers Return
  gone "^$file\\.ui\$" || fail "the alert for $file.ui did not close on Return"
done
wait_main
[ -z "$(xdotool search --onlyvisible --name '^Small Clock$' 2>/dev/null)" ] || fail "a small clock without its file"
grep -q "Could not load smallClock.ui" "$log" || fail "the missing smallClock.ui was not logged"
echo "a tree without smallClock.ui and TimeClock.ui alerted for both, then ran"
kill "$kairon" 2>/dev/null
wait "$kairon" 2>/dev/null

# On a Wayland session Kairon runs through XWayland (here: the X server the
# session's DISPLAY names) unless a platform was chosen.
WAYLAND_DISPLAY=wayland-kairon-test XDG_SESSION_TYPE=wayland start_kairon
wait_main
echo "on a Wayland session Kairon opened its window on DISPLAY=$DISPLAY"

# Closed by the window manager (Alt+F4), the small clock goes, its setting
# with it: the next launch shows the large clock alone.
small=$(window '^Small Clock$')
[ -n "$small" ] || fail "the small clock did not come back at the launch on Wayland"
"$build/tests/wm-close" "$small" || fail "could not ask the small clock to close"
gone '^Small Clock$' || fail "the small clock did not close when the window manager closed it"
kill -0 "$kairon" 2>/dev/null || fail "closing the small clock ended Kairon"
[ -n "$(window '^Large Clock$' 5)" ] || fail "closing the small clock closed the large clock"
kill "$kairon"
wait "$kairon" 2>/dev/null
grep -q '^clockShowClock=false$' "$XDG_CONFIG_HOME/Kairon/Kairon.conf" \
  || fail "the small clock's setting stayed on after it was closed: $(grep clockShow "$XDG_CONFIG_HOME/Kairon/Kairon.conf")"
start_kairon
wait_main
[ -n "$(window '^Large Clock$')" ] || fail "the large clock did not come back after the small one was closed"
sleep 1
[ -z "$(xdotool search --onlyvisible --name '^Small Clock$' 2>/dev/null)" ] \
  || fail "the small clock came back at the next launch after it was closed"
echo "closed by the window manager, the small clock stayed closed at the next launch"
