#!/usr/bin/env bash
# Runs a command beside a private system bus and polkitd, in a mount
# namespace of its own: /run/dbus, polkit's action folder and its rules
# folders are bind-mounted from a scratch folder, so set-user-ID programs
# (which ignore DBUS_SYSTEM_BUS_ADDRESS) reach this polkitd, and the rules
# decide what it answers. Needs root. Nothing outside the namespace changes.
#
# Usage: polkit-sandbox.sh [--rules FILE]... [--action FILE]... -- COMMAND [ARG...]
# In the command: POLKIT_SANDBOX_RULES is the rules folder (rules written
# there are picked up by polkitd within about a second).
set -uo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "polkit-sandbox: needs root (it mounts and starts a system bus)" >&2
  exit 77
fi
if [ -z "${POLKIT_SANDBOX_INSIDE:-}" ]; then
  exec env POLKIT_SANDBOX_INSIDE=1 unshare -m --propagation private "$0" "$@"
fi

rules=() actions=()
while [ $# -gt 0 ]; do
  case $1 in
    --rules) rules+=("$2"); shift 2 ;;
    --action) actions+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "polkit-sandbox: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "polkit-sandbox: no command" >&2; exit 2; }

scratch=$(mktemp -d /tmp/polkit-sandbox.XXXXXX)
chmod 755 "$scratch"
bus_pid='' polkit_pid=''
cleanup() {
  [ -n "$polkit_pid" ] && kill "$polkit_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch"/{dbus,actions,rules,share-rules}
chmod 755 "$scratch"/{dbus,actions,rules,share-rules}
# The system's own actions stay (pkexec needs its exec action); ours join them.
cp /usr/share/polkit-1/actions/*.policy "$scratch/actions/" 2>/dev/null
for f in "${actions[@]}"; do cp "$f" "$scratch/actions/"; done
for f in "${rules[@]}"; do cp "$f" "$scratch/rules/"; done
chmod 644 "$scratch"/actions/* "$scratch"/rules/* 2>/dev/null
# The mount points (a machine that never ran a system bus may lack /run/dbus).
mkdir -p /run/dbus /usr/share/polkit-1/actions /usr/share/polkit-1/rules.d /etc/polkit-1/rules.d
mount --bind "$scratch/dbus" /run/dbus || exit 1
mount --bind "$scratch/actions" /usr/share/polkit-1/actions || exit 1
mount --bind "$scratch/share-rules" /usr/share/polkit-1/rules.d || exit 1
mount --bind "$scratch/rules" /etc/polkit-1/rules.d || exit 1

dbus-daemon --system --nofork --nopidfile >"$scratch/bus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
[ -S /run/dbus/system_bus_socket ] || { echo "polkit-sandbox: the system bus did not start" >&2; cat "$scratch/bus.log" >&2; exit 1; }

/usr/lib/polkit-1/polkitd --no-debug >"$scratch/polkitd.log" 2>&1 &
polkit_pid=$!
owned=
for _ in $(seq 200); do
  if dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q 'boolean true'; then
    owned=1; break
  fi
  sleep 0.05
done
[ -n "$owned" ] || { echo "polkit-sandbox: polkitd did not start" >&2; cat "$scratch/polkitd.log" >&2; exit 1; }

POLKIT_SANDBOX_RULES=$scratch/rules "$@"
