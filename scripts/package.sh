#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR] [cmake options...]
#
# Installs what building needs, builds the tree in BUILD_DIR (default build/,
# the tree the tests use; reused as it is), and has CPack's DEB generator make
# BUILD_DIR/kairon_<version>_<arch>.deb from it. Install it with
#   sudo apt install ./BUILD_DIR/kairon_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
dir=${1:-build}
if [ $# -gt 0 ]; then shift; fi
if [ -f "$dir/CMakeCache.txt" ] && grep -Eq '^KAIRON_(SANITIZE|TSAN):BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "package.sh: $dir is a sanitizer build; package a normal build tree instead (e.g. build/)." >&2
  exit 1
fi
scripts/install-deps.sh --package
scripts/build.sh "$dir" "$@"
rm -f "$dir"/kairon_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$dir"/kairon_*.deb
