# shellcheck shell=bash
# Sourced by test and bench scripts: a private PipeWire daemon in a scratch
# folder, and LTC test sources on it. The caller stops what it started.
#
#   private_pipewire_start DIR       exports the client variables, sets pipewire_pid
#   ltcsource_start BUILD LOG ARG... starts build/bin/ltcsource, sets ltcsource_pid
# Both return non-zero (with the log on standard error) when nothing got ready.

private_pipewire_start() {
  local dir=$1
  mkdir -p "$dir/run" "$dir/state" "$dir/pwconfig"
  chmod 700 "$dir/run"
  export XDG_RUNTIME_DIR=$dir/run PIPEWIRE_RUNTIME_DIR=$dir/run XDG_STATE_HOME=$dir/state
  export PIPEWIRE_REMOTE=pipewire-0 PIPEWIRE_LOG_SYSTEMD=false
  # Its own configuration folder: a user's PipeWire settings must not shape the measurement.
  XDG_CONFIG_HOME=$dir/pwconfig pipewire >"$dir/pipewire.log" 2>&1 &
  # shellcheck disable=SC2034 # for the caller
  pipewire_pid=$!
  local _
  for _ in $(seq 100); do timeout 2 pw-cli info 0 >/dev/null 2>&1 && return 0; sleep 0.1; done
  timeout 2 pw-cli info 0 >/dev/null 2>&1 && return 0
  echo "private PipeWire did not start:" >&2
  cat "$dir/pipewire.log" >&2
  return 1
}

ltcsource_start() {
  local build=$1 log=$2 _
  shift 2
  "$build/bin/ltcsource" "$@" >"$log" 2>&1 &
  # shellcheck disable=SC2034 # for the caller
  ltcsource_pid=$!
  for _ in $(seq 300); do grep -q '^ltcsource: ready' "$log" && return 0; sleep 0.1; done
  echo "ltcsource did not get ready:" >&2
  cat "$log" >&2
  return 1
}
