#!/usr/bin/env bash
# Runs shellcheck over every tracked shell script (a .sh file, or any file
# whose first line names sh or bash) and fails when it reports anything.
#   scripts/check-shell.sh
# Sourced helpers carry a "shellcheck shell=bash" directive; .shellcheckrc
# lets shellcheck follow a script's `source` of them.
set -euo pipefail

case "${1:-}" in
  "") ;;
  -h | --help)
    sed -n '2,4s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    sed -n '2,4s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac

cd "$(dirname "$0")/.."
if ! command -v shellcheck > /dev/null; then
  echo "check-shell: shellcheck not found; install it with scripts/install-deps.sh" >&2
  exit 2
fi
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "check-shell: $PWD is not a git work tree; the check covers tracked files only" >&2
  exit 2
fi

scripts=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue
  if [[ $f == *.sh ]] || head -n 1 "$f" | grep -Eq '^#!.*[/ ](ba)?sh( |$)'; then
    scripts+=("$f")
  fi
done < <(git ls-files -z)

if shellcheck "${scripts[@]}"; then
  echo "check-shell: ${#scripts[@]} scripts are clean"
else
  echo "check-shell: shellcheck found problems in the scripts above" >&2
  exit 1
fi
