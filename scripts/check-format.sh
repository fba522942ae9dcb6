#!/usr/bin/env bash
# Checks every tracked C and C++ file against the repository's .clang-format
# and lists those that differ; --fix rewrites them in place.
#   scripts/check-format.sh [--fix]
# The clang-format is Debian 12's, pinned by version: another version formats
# some constructs differently, and the check must give the same answer on
# every machine.
set -euo pipefail

clang_format=clang-format-14
pinned_version=14

usage() {
  sed -n '2,4s/^# \{0,1\}//p' "$0"
}

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

cd "$(dirname "$0")/.."
if ! command -v "$clang_format" > /dev/null; then
  echo "check-format: $clang_format not found; install it with scripts/install-deps.sh" >&2
  exit 2
fi
if ! "$clang_format" --version | grep -q "version $pinned_version\."; then
  echo "check-format: $clang_format is not version $pinned_version: $("$clang_format" --version)" >&2
  exit 2
fi
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "check-format: $PWD is not a git work tree; the check covers tracked files only" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp')
# A file deleted in the work tree but not yet in the index is not ours to check.
present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done
[ ${#present[@]} -gt 0 ] || { echo "check-format: no C or C++ files are tracked" >&2; exit 2; }
# One run over all files: --dry-run reports each file that would change as
# "FILE:LINE:COL: warning: code should be clang-formatted", once with
# --ferror-limit=1. Anything else it says (a file it cannot read) is an error.
report=$("$clang_format" --style=file --dry-run --ferror-limit=1 "${present[@]}" 2>&1) || {
  echo "$report" >&2
  echo "check-format: $clang_format failed" >&2
  exit 2
}
mapfile -t differing < <(printf '%s\n' "$report" |
  sed -n -E 's/^(.+):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#differing[@]} -eq 0 ]; then
  echo "check-format: ${#present[@]} files match .clang-format"
  exit 0
fi
if $fix; then
  "$clang_format" --style=file -i "${differing[@]}"
  printf 'check-format: reformatted %s\n' "${differing[@]}"
  exit 0
fi
printf '%s\n' "${differing[@]}"
echo "check-format: ${#differing[@]} of ${#present[@]} files differ from .clang-format;" \
  "scripts/check-format.sh --fix reformats them" >&2
exit 1
