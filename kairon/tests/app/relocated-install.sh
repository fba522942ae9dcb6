#!/usr/bin/env bash
# `cmake --install` into a prefix gives a tree that runs from wherever it is
# moved: every binary finds its libraries inside the tree (never in the build
# tree), Sondeo and Clockset answer from their places, the desktop files are
# valid, and Kairon starts on a virtual X server with the System Time input of
# its plug-in bundles.
# Usage: relocated-install.sh <build tree> [cmake]
set -uo pipefail
build=$(cd "${1:?usage: relocated-install.sh <build tree> [cmake]}" && pwd)
cmake=${2:-cmake}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/installed" "$work/moved"
tree=$work/moved

elves=0
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  elves=$((elves + 1))
  out=$(env -u LD_LIBRARY_PATH ldd "$f" 2>&1)
  ! grep -q 'not found' <<<"$out" || fail "$f: $(grep 'not found' <<<"$out")"
  ! grep -qF "$build/" <<<"$out" || fail "$f loads from the build tree: $(grep -F "$build/" <<<"$out")"
done < <(find "$tree" -type f -print0)
[ "$elves" -ge 8 ] || fail "only $elves binaries installed"
echo "ok: $elves binaries resolve their libraries inside the moved tree"

version=$("$tree/lib/kairon/PlugIns/LtcInput.plugin/Resources/Sondeo" -v)
[[ "$version" =~ ^Sondeo\ [0-9.]+$ ]] || fail "Sondeo -v printed '$version'"
"$tree/libexec/kairon/Clockset" --help | grep -q '^Usage: Clockset' || fail "Clockset --help"
for page in share/man/man1/Kairon.1.gz share/man/man1/Sondeo.1.gz share/man/man8/Clockset.8.gz; do
  [ -f "$tree/$page" ] || fail "no $page"
done
echo "ok: $version; Clockset and the manual pages in place"

# The menu entry names the installed executable; it and the AppStream
# metadata pass their validators.
grep -qx "Exec=$work/installed/bin/Kairon" "$tree/share/applications/kairon.desktop" ||
  fail "desktop entry: $(grep '^Exec=' "$tree/share/applications/kairon.desktop")"
desktop-file-validate "$tree/share/applications/kairon.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$tree/share/metainfo/org.kairon.Kairon.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "AppStream metadata: $(cat "$work/appstream.log")"
for size in 16 22 24 32 48 64 128 256; do
  icon=$tree/share/icons/hicolor/${size}x$size/apps/kairon.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] || fail "no ${size}x$size icon at $icon"
done
echo "ok: desktop entry, AppStream metadata and icons"

"$here/kairon-under-xvfb.sh" "$tree" || fail "Kairon does not run from the moved tree"
