#!/usr/bin/env bash
# Clockset as its users meet it: a set-user-ID root copy run by test users
# against a private polkitd whose rules grant (kairon-ok) or refuse
# (kairon-no) the right to set the time. Every run goes through strace, which
# intercepts the clock calls; in the same traced process a probe first proves
# the interception took, and Clockset only starts when it did. The target time
# is read from the trace. Usage: clockset-polkit.sh <build tree>
set -uo pipefail
build=${1:?usage: clockset-polkit.sh <build tree>}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/enter-polkit-sandbox.sh"
enter_polkit_sandbox "$build" "setpriv /usr/bin/pkexec" "$0" "$@"
# LeakSanitizer cannot run under ptrace: in a sanitizer build it would fail
# every traced process at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

probe=$build/tests/clockset_injection_probe
form=$build/tests/clockset_authorization_form
work=$(mktemp -d /tmp/clockset-test.XXXXXX)
chmod 755 "$work"
cleanup() { remove_test_users; rm -rf "$work"; }
trap cleanup EXIT
make_test_users || { echo "FAIL: cannot make the test users"; exit 1; }
uid_ok=$(id -u kairon-ok) uid_no=$(id -u kairon-no)

# A copy of the tool, installed as the repair leaves it.
tree=$work/tree
mkdir -p "$tree" && chmod 755 "$tree"
install -o root -g root -m 4755 "$build/libexec/kairon/Clockset" "$tree/Clockset"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now() { date +%s.%N; }
# said TEXT: standard error was exactly TEXT (backslash escapes expanded), byte for byte.
said() { local want; want=$(printf '%b' "$1"; echo x); [ "$err" = "${want%x}" ]; }

# run USER FORM INJECT PROGRAM ARGV0 ARGS...
#   FORM: good | short | empty | otherpid | otheruid | dead | reused
#   INJECT: retval=0 | error=EPERM
# Leaves status, err (standard error), set_at (target time from the trace, or
# empty), before and after (the clock around the run).
run() {
  local user=$1 kind=$2 inject=$3 program=$4 argv0=$5; shift 5
  local fifo=$work/stdin trace=$work/trace
  rm -f "$fifo" "$trace" && mkfifo "$fifo"
  before=$(now)
  # shellcheck disable=SC2016 # the inner shell expands them
  strace -f -qq -u "$user" -o "$trace" \
    -e trace=clock_settime,settimeofday,clock_adjtime \
    -e inject=clock_settime,settimeofday,clock_adjtime:"$inject" \
    /bin/bash -c '"$0" "$1" || exit 99; name=$2 program=$3; shift 3; exec -a "$name" "$program" "$@"' \
    "$probe" "${inject%%=*}" "$argv0" "$program" "$@" <"$fifo" >/dev/null 2>"$work/err" &
  local pid=$!
  local uid
  uid=$(id -u "$user")
  case $kind in
    good) "$form" "$pid" "$uid" ;;
    short) "$form" "$pid" "$uid" --bytes 31 ;;
    empty) : ;;
    otherpid) "$form" $$ "$uid" ;;
    otheruid) "$form" "$pid" "$([ "$uid" = "$uid_ok" ] && echo "$uid_no" || echo "$uid_ok")" ;;
    dead) sleep 0 & local gone=$!; wait $gone; "$form" "$gone" "$uid" --start-time 1 ;;
    reused) "$form" "$pid" "$uid" --start-time "$(($(cut -d' ' -f22 "/proc/$pid/stat") + 1))" ;;
  esac >"$fifo"
  wait "$pid"
  status=$?
  after=$(now)
  err=$(cat "$work/err"; echo x)
  err=${err%x}
  set_at=$(sed -n -E 's/.*clock_settime\(CLOCK_REALTIME, \{tv_sec=([0-9]+), tv_nsec=([0-9]+)\}\) = .*INJECTED.*/\1 \2/p;
                    s/.*settimeofday\(\{tv_sec=([1-9][0-9]{8,}), tv_usec=([0-9]+)\}.*INJECTED.*/\1 \2000/p' "$trace" |
           awk '{ printf "%d.%09d\n", $1, $2 }' | tail -1)
  if [ "$status" -eq 99 ]; then
    echo "FAIL: the clock calls were not intercepted; Clockset was not started"; echo "$err"; exit 1
  fi
}

# Cases: name | user | form | args | status | standard error | delta set (or none)
cases=(
  "moves 5 s forward|kairon-ok|good|5 0|0|Setting time delta with 5 0.\n|5"
  "moves half a second back|kairon-ok|good|-1 500000|0|Setting time delta with -1 500000.\n|-0.5"
  "carries microseconds into seconds|kairon-ok|good|0 700000|0|Setting time delta with 0 700000.\n|0.7"
  "reads non-numeric arguments as 0|kairon-ok|good|abc 5xyz|0|Setting time delta with 0 5.\n|0.000005"
  "a longer --self-repair is normal mode|kairon-ok|good|--self-repairs|0|Setting time delta with 0 0.\n|0"
  "--self-repair with a second argument is normal mode|kairon-ok|good|--self-repair 250000|0|Setting time delta with 0 250000.\n|0.25"
  "--help prints the usage and touches nothing|kairon-ok|empty|--help|0||none"
  "refuses an unauthorized user|kairon-no|good|5 0|255|Tool authorizing command failed authorization: -60005.\n|none"
  "refuses fewer than 32 bytes|kairon-ok|short|5 0|255||none"
  "refuses an empty input|kairon-ok|empty|5 0|255||none"
  "refuses a form naming another process|kairon-ok|otherpid|5 0|255||none"
  "refuses a form naming another user|kairon-no|otheruid|5 0|255||none"
  "refuses a form naming a dead process|kairon-ok|dead|5 0|255||none"
  "refuses a reused process id|kairon-ok|reused|5 0|255||none"
  "refuses more than a day|kairon-ok|good|86400 1|255|Refusing time delta 86400 1: the clock is moved by at most one day.\n|none"
  "refuses what 32 bits cannot hold|kairon-ok|good|4294967296 0|255|Refusing time delta 4294967296 0: the clock is moved by at most one day.\n|none"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name user kind args want_status want_err want_delta <<<"$c"
  failed_before=$failures
  # shellcheck disable=SC2086
  run "$user" "$kind" retval=0 "$tree/Clockset" "$tree/Clockset" $args
  [ "$status" = "$want_status" ] || fail "$name: status $status, expected $want_status ($err)"
  said "$want_err" || fail "$name: said '$err', expected '$want_err'"
  if [ "$want_delta" = none ]; then
    [ -z "$set_at" ] || fail "$name: the clock was set to $set_at"
  elif [ -z "$set_at" ]; then
    fail "$name: the clock was not set"
  else
    awk -v t="$set_at" -v b="$before" -v a="$after" -v d="$want_delta" \
      'BEGIN { exit !(t >= b + d - 0.000001 && t <= a + d + 0.000001) }' ||
      fail "$name: target $set_at is not between $before and $after moved by $want_delta"
  fi
  [ "$failures" = "$failed_before" ] && echo "ok: $name"
done

# A clock that refuses to be set is reported, not passed off as success.
run kairon-ok good error=EPERM "$tree/Clockset" "$tree/Clockset" 5 0
if [ "$status" != 255 ] || ! said 'Setting time delta with 5 0.\nSetting the time failed: Operation not permitted.\n'; then
  fail "failed settimeofday: status $status, said '$err'"
fi
echo "ok: a failed settimeofday ends with 255 and says so"

# A user who runs the set-user-ID tool with --self-repair and a forged first
# argument changes no file: not the named one, not the tool itself.
victim=$work/victim
install -o kairon-ok -g kairon-ok -m 0755 /dev/null "$victim"
for user in kairon-ok kairon-no; do
  run "$user" empty retval=0 "$tree/Clockset" "$victim" --self-repair
  [ "$status" = 255 ] || fail "forged self repair by $user: status $status ($err)"
  [ "$(stat -c '%U %a' "$victim")" = "kairon-ok 755" ] || fail "forged self repair by $user changed $(stat -c '%U %a' "$victim")"
  [ "$(stat -c '%U %a' "$tree/Clockset")" = "root 4755" ] || fail "forged self repair by $user changed the tool"
done
echo "ok: a forged self repair changes no file"

# Self repair on a copy of the tree as a user installed it: the first run
# starts the repair through pkexec and ends with 3 without setting the clock;
# then the tool is root's, set-user-ID, and a second run sets the clock. A
# user whom polkit refuses changes nothing.
for user in kairon-no kairon-ok; do
  user_tree=$work/user-tree-$user
  install -d -o "$user" -m 755 "$user_tree"
  install -o "$user" -g "$user" -m 0775 "$build/libexec/kairon/Clockset" "$user_tree/Clockset"
  run "$user" good retval=0 "$user_tree/Clockset" "$user_tree/Clockset" 5 0
  [ "$status" = 3 ] || fail "self repair by $user: status $status ($err)"
  [[ "$err" == "AuthorizationExecuteWithPrivileges"$'\n'* ]] || fail "self repair by $user said '$err'"
  [ -z "$set_at" ] || fail "self repair by $user set the clock"
  if [ "$user" = kairon-no ]; then
    [ "$(stat -c '%U %a' "$user_tree/Clockset")" = "kairon-no 775" ] || fail "refused repair changed the tool"
    echo "ok: a refused self repair ends with 3 and changes nothing"
    continue
  fi
  [[ "$err" == *"Tool self repair done."* ]] || fail "the repair copy said '$err'"
  [ "$(stat -c '%U %a' "$user_tree/Clockset")" = "root 4755" ] ||
    fail "after repair the tool is $(stat -c '%U %a' "$user_tree/Clockset")"
  run "$user" good retval=0 "$user_tree/Clockset" "$user_tree/Clockset" 5 0
  if [ "$status" != 0 ] || [ -z "$set_at" ]; then fail "after repair: status $status, set '$set_at' ($err)"; fi
  echo "ok: self repair, then the clock is set"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures Clockset cases FAILED"
  exit 1
fi
echo "all Clockset cases passed"
