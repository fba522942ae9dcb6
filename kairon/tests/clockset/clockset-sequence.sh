#!/usr/bin/env bash
# The application's whole request to set the clock, in a staged copy of the
# tree, run as test users beside a private polkitd (rules: kairon-ok granted,
# kairon-no refused) and under strace, which intercepts every clock call in
# the process tree; a probe in the same traced tree first proves that it does.
# Scenarios: granted with a set-user-ID Clockset; granted with a Clockset that
# still has to repair itself (status 3, pkexec, automatic second run); denied;
# Clockset missing; repair refused. Usage: clockset-sequence.sh <build tree>
# CLOCKSET_TEST_KEEP=1 keeps the work folder (logs, traces) for a look afterwards.
set -uo pipefail
build=$(cd "${1:?usage: clockset-sequence.sh <build tree>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../clockset/tests/enter-polkit-sandbox.sh"
enter_polkit_sandbox "$build" "/usr/bin/pkexec /usr/bin/pkcheck" "$0" "$@"
# LeakSanitizer cannot run under ptrace: in a sanitizer build it would fail
# every traced process at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d /tmp/clockset-sequence.XXXXXX)
chmod 755 "$work"
cleanup() {
  remove_test_users
  if [ -n "${CLOCKSET_TEST_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
make_test_users || { echo "FAIL: cannot make the test users"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# stage NAME USER TOOL: a tree of the build's libraries and resources with its
# own copy of the test program; TOOL: setuid | user (as a user installed it) | none.
stage() {
  local tree=$work/$1 user=$2 tool=$3
  install -d -o "$user" -m 755 "$tree" "$tree/tests" "$tree/libexec" "$tree/libexec/kairon"
  install -d -o "$user" -m 700 "$tree/home"
  ln -s "$build/lib" "$tree/lib"
  ln -s "$build/share" "$tree/share"
  install -o "$user" -m 755 "$build/tests/clockset_sequence_test" "$tree/tests/"
  case $tool in
    setuid) install -o root -g root -m 4755 "$build/libexec/kairon/Clockset" "$tree/libexec/kairon/" ;;
    user) install -o "$user" -g "$user" -m 775 "$build/libexec/kairon/Clockset" "$tree/libexec/kairon/" ;;
  esac
  echo "$tree"
}

# sequence TREE USER SCENARIO [INJECT]: leaves status, set_at (target time or
# empty), window. INJECT: retval=0 (default) or error=EPERM (the clock refuses).
sequence() {
  local tree=$1 user=$2 scenario=$3 inject=${4:-retval=0}
  local trace=$tree/trace
  rm -f "$tree/window"
  # shellcheck disable=SC2016 # the inner shell expands them
  strace -f -qq -u "$user" -o "$trace" \
    -e trace=clock_settime,settimeofday,clock_adjtime \
    -e inject=clock_settime,settimeofday,clock_adjtime:"$inject" \
    /bin/bash -c '"$0" "$1" || exit 99; shift; exec "$@"' "$build/tests/clockset_injection_probe" "${inject%%=*}" \
    env -u KAIRON_BUILD_DIR HOME="$tree/home" XDG_RUNTIME_DIR="$tree/home" QT_QPA_PLATFORM=offscreen \
    CLOCKSET_SEQUENCE_WINDOW="$tree/window" CLOCKSET_SEQUENCE_INJECTION="${inject%%=*}" \
    "$tree/tests/clockset_sequence_test" --gtest_filter="ClockSettingSequence.$scenario" \
    </dev/null >"$tree/log" 2>&1
  status=$?
  if [ "$status" -eq 99 ]; then
    echo "FAIL: the clock calls were not intercepted; nothing was run"; cat "$tree/log"; exit 1
  fi
  set_at=$(sed -n -E 's/.*clock_settime\(CLOCK_REALTIME, \{tv_sec=([0-9]+), tv_nsec=([0-9]+)\}\) = .*INJECTED.*/\1 \2/p' "$trace" |
           awk '{ printf "%d.%09d\n", $1, $2 }')
  window=$(cat "$tree/window" 2>/dev/null)
}

# expect_set NAME: exactly one clock call, at the source's time (2.5 s ahead).
expect_set() {
  [ "$(printf '%s' "$set_at" | grep -c .)" = 1 ] || { fail "$1: clock calls: '$set_at'"; return; }
  awk -v t="$set_at" -v w="$window" 'BEGIN { split(w, a, " "); exit !(t >= a[1] + 2.5 - 0.001 && t <= a[2] + 2.5 + 0.001) }' ||
    fail "$1: the clock was set to $set_at, not 2.5 s after a time within $window"
}

tree=$(stage granted kairon-ok setuid)
sequence "$tree" kairon-ok Granted
[ "$status" = 0 ] || { fail "granted: status $status"; cat "$tree/log"; }
expect_set granted && echo "ok: an authorized user's request sets the clock to the source's time"

tree=$(stage repair kairon-ok user)
sequence "$tree" kairon-ok Granted
[ "$status" = 0 ] || { fail "repair: status $status"; cat "$tree/log"; }
[ "$(stat -c '%U %a' "$tree/libexec/kairon/Clockset")" = "root 4755" ] ||
  fail "repair: Clockset is $(stat -c '%U %a' "$tree/libexec/kairon/Clockset")"
expect_set repair && echo "ok: the first request repairs Clockset and sets the clock in its second run"

tree=$(stage denied kairon-no setuid)
sequence "$tree" kairon-no Denied
[ "$status" = 0 ] || { fail "denied: status $status"; cat "$tree/log"; }
[ -z "$set_at" ] || fail "denied: the clock was set"
echo "ok: a refused pre-authorization shows the Authorization sheet"

tree=$(stage refusing kairon-ok setuid)
sequence "$tree" kairon-ok ClockRefuses error=EPERM
[ "$status" = 0 ] || { fail "clock refuses: status $status"; cat "$tree/log"; }
echo "ok: a clock that refuses to be set is reported with what Clockset said"

tree=$(stage missing kairon-ok none)
sequence "$tree" kairon-ok ToolMissing
[ "$status" = 0 ] || { fail "missing: status $status"; cat "$tree/log"; }
echo "ok: a missing Clockset is reported"

# pkexec refuses kairon-no's repair: the sheet says so, and no second run.
tree=$(stage refused kairon-no user)
sed -i 's/subject.user == "kairon-no"/subject.user == "kairon-no" \&\& action.id == "org.freedesktop.policykit.exec"/' \
  "$POLKIT_SANDBOX_RULES/clockset-test.rules"
cat >"$POLKIT_SANDBOX_RULES/10-kairon-no-may-set.rules" <<'RULES'
polkit.addRule(function(action, subject) {
    if (action.id == "org.kairon.kairon.set-the-time" && subject.user == "kairon-no")
        return polkit.Result.YES;
});
RULES
sleep 2 # polkitd reloads changed rules within a second or so
sequence "$tree" kairon-no RepairRefused
[ "$status" = 0 ] || { fail "repair refused: status $status"; cat "$tree/log"; }
[ -z "$set_at" ] || fail "repair refused: the clock was set"
[ "$(stat -c '%U %a' "$tree/libexec/kairon/Clockset")" = "kairon-no 775" ] || fail "repair refused: Clockset changed"
echo "ok: a refused repair is reported and the clock is left alone"

if [ "$failures" -ne 0 ]; then
  echo "$failures sequence cases FAILED"
  exit 1
fi
echo "all sequence cases passed"
