#!/usr/bin/env bash
# Renders each manual page as man(1) does and fails on any warning from the
# formatter (undefined macros, bad escapes, lines it cannot fill) or a page
# without its NAME section.
# Usage: check-man-pages.sh PAGE...
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: check-man-pages.sh PAGE..."; exit 2; }
command -v man >/dev/null || { echo "FAIL: needs man (package man-db; scripts/install-deps.sh)"; exit 1; }
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
for page in "$@"; do
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$errors")
  warnings=$(cat "$errors")
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: $warnings"
    status=1
  elif ! grep -q '^NAME$' <<<"$text"; then
    echo "FAIL: $page has no NAME section"
    status=1
  else
    echo "ok: $page"
  fi
done
exit $status
