#!/usr/bin/env bash
# Runs a test program on a virtual X server of its own.
# Usage: run-under-xvfb.sh <program> [arguments...]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: run-under-xvfb.sh <program> [arguments...]"; exit 2; }
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
chmod 700 "$XDG_RUNTIME_DIR"
# libxkbcommon-x11 copies fixed-length strings with strndup, which ASan's
# strict string check misreads as an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
# A random first server number: parallel xvfb-run -a calls race for the same one.
# -noreset: the server otherwise resets when its last client leaves, and a
# program started in that moment (a test starting Kairon again) cannot connect.
xvfb-run -a -n $((200 + RANDOM % 3000)) -s "-screen 0 1280x800x24 -noreset" "$@"
