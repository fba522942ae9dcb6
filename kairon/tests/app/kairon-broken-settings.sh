#!/usr/bin/env bash
# The real Kairon of a build tree on settings files it cannot read: each one
# is kept beside itself with its bytes as they were, Kairon runs on the
# defaults (a line of the broken file would make it log a complaint) and tells
# the user once. A readable file and a first start are left alone.
# Usage: kairon-broken-settings.sh <build tree>
#
# As root, Kairon runs as nobody: root reads a file whatever its mode, so the
# no-permission case needs an ordinary user.
set -uo pipefail
build=${1:?usage: kairon-broken-settings.sh <build tree>}
kairon=$build/bin/Kairon
[ -x "$kairon" ] || { echo "no Kairon in $build/bin"; exit 1; }

as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

work=$(mktemp -d)
chmod 755 "$work"
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  chmod -R u+rwX "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL ($case): $*"; echo "--- Kairon's output:"; tail -20 "$dir/kairon.log"; failures=$((failures + 1)); }

# A line that, were it read, Kairon complains about: proof of the defaults.
bad_rate=$'[General]\nsyncRefreshFPS=-5\n'
complaint='syncRefreshFPS of "-5" is not a positive number'

make_case() { # the settings file of case $case in $conf, and its original in $dir/original
  case $case in
    bad-syntax) printf '%sa hand-edited line without an equals sign\n' "$bad_rate" > "$conf" ;;
    random-bytes) { printf '%s' "$bad_rate"; printf '\0\377'; head -c 2048 /dev/urandom; } > "$conf" ;;
    empty) : > "$conf" ;;
    folder) mkdir "$conf" && printf '%s' "$bad_rate" > "$conf/inside" ;;
    no-permission) printf '%s' "$bad_rate" > "$conf" ;;
    readable) printf '[General]\nsyncRefreshFPS=12\n' > "$conf" ;;
    first-start) ;;
  esac
  [ -e "$conf" ] && cp -a "$conf" "$dir/original"
  [ ${#as_user[@]} -gt 0 ] && chown -R 65534:65534 "$dir"
  [ "$case" = no-permission ] && chmod 000 "$conf"
  return 0
}

# Waits until the log shows the line, or Kairon has gone.
wait_for_line() { # pattern seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    grep -q -- "$1" "$dir/kairon.log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

for case in bad-syntax random-bytes empty folder no-permission readable first-start; do
  failures_before=$failures
  dir=$work/$case
  mkdir -p "$dir/config/Kairon" "$dir/run" "$dir/home"
  chmod 700 "$dir/run"
  conf=$dir/config/Kairon/Kairon.conf
  make_case
  # No audio server in reach: the LTC input finds no devices, which is fine here.
  env HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run" \
    XDG_CACHE_HOME="$dir/home/.cache" XDG_DATA_HOME="$dir/home/.local/share" \
    XDG_STATE_HOME="$dir/home/.local/state" QT_QPA_PLATFORM=offscreen \
    "${as_user[@]}" "$kairon" > "$dir/kairon.log" 2>&1 &
  pid=$!
  # The main window's table has been filled once Kairon logs its inputs or a
  # second has gone by after the notice; either way it must still run.
  if [ "$case" = readable ] || [ "$case" = first-start ]; then
    sleep 3
  elif ! wait_for_line '^Settings Not Read: ' 20; then
    fail "no notice to the user"
  fi
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "Kairon did not keep running"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=

  kept=("$dir"/config/Kairon/Kairon.conf.unreadable-*)
  [ -e "${kept[0]}" ] || kept=()
  case $case in
    readable | first-start)
      [ ${#kept[@]} -eq 0 ] || fail "a good file or none was moved aside"
      grep -q 'Settings Not Read' "$dir/kairon.log" && fail "the user was told of damage that is not there"
      if [ "$case" = readable ]; then
        cmp -s "$conf" "$dir/original" || fail "the readable file changed"
      fi
      ;;
    *)
      [ ${#kept[@]} -eq 1 ] || fail "expected one kept file, found ${#kept[@]}"
      [ "$(grep -c '^Settings Not Read: ' "$dir/kairon.log")" = 1 ] || fail "the user was not told exactly once"
      [ "$(grep -c '^Settings file .* it was kept as ' "$dir/kairon.log")" = 1 ] || fail "no single log line saying where the file went"
      grep -qF "$complaint" "$dir/kairon.log" && fail "Kairon read the broken file instead of the defaults"
      if [ ${#kept[@]} -eq 1 ]; then
        if [ "$case" = no-permission ]; then
          [ "$(stat -c %a "${kept[0]}")" = 0 ] || fail "the kept file's mode changed"
          chmod 600 "${kept[0]}"
        fi
        if [ "$case" = folder ]; then
          diff -r "${kept[0]}" "$dir/original" > /dev/null || fail "the kept folder differs"
        else
          cmp -s "${kept[0]}" "$dir/original" || fail "the kept bytes differ from the original"
        fi
      fi
      if [ -e "$conf" ] && [ ! -f "$conf" ]; then fail "the settings path is still not a file"; fi
      ;;
  esac
  [ $failures -eq "$failures_before" ] && echo "ok: $case"
done
[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all broken settings files kept, Kairon ran on the defaults"
