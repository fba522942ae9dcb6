# shellcheck shell=bash
# Sourced by the polkit tests: the test users, made when missing and removed
# again on exit by whoever made them.
kairon_test_users=(kairon-ok kairon-no)
kairon_made_users=()
make_test_users() {
  local u
  for u in "${kairon_test_users[@]}"; do
    if ! id -u "$u" >/dev/null 2>&1; then
      useradd --system --no-create-home --shell /usr/sbin/nologin "$u" || return 1
      kairon_made_users+=("$u")
    fi
  done
}
remove_test_users() {
  local u
  for u in "${kairon_made_users[@]}"; do userdel "$u" 2>/dev/null; done
  kairon_made_users=()
}
