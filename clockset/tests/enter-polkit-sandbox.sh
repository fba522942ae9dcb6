# shellcheck shell=bash
# Sourced by the clock-setting tests: checks for root and the tools a test
# needs, re-runs the test inside polkit-sandbox.sh (private system bus and
# polkitd with the test rules and our action), and there loads the test users.
#
#   enter_polkit_sandbox BUILD "EXTRA TOOLS" "$0" "$@"
clockset_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
enter_polkit_sandbox() {
  local build=$1 extra_tools=$2 tool
  shift 2
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (test users, setuid files, a private polkitd)"; exit 77; }
  # shellcheck disable=SC2086 # a list of tool names
  for tool in strace unshare useradd dbus-daemon /usr/lib/polkit-1/polkitd $extra_tools; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
  done
  if [ -z "${POLKIT_SANDBOX_INSIDE:-}" ]; then
    exec "$clockset_tests/polkit-sandbox.sh" --rules "$clockset_tests/fixtures/clockset-test.rules" \
      --action "$build/share/polkit-1/actions/org.kairon.kairon.set-the-time.policy" -- "$@"
  fi
  # shellcheck source=test-users.sh
  source "$clockset_tests/test-users.sh"
}
