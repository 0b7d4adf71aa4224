# shellcheck shell=bash
# Sourced by the test scripts that start a Wayland compositor of their own, so that every
# compositor they start is set up, reached and stopped the same way.
#
# start_wayland_server BASE [CONFIGURATION LINE...]
#   Starts sway headless with two outputs of 1024 x 768 side by side (HEADLESS-1 at 0,0,
#   HEADLESS-2 at 1024,0), its own configuration (with the lines given) and XDG_RUNTIME_DIR under the folder
#   BASE, and returns once it answers, with its pid in $wayland_server_pid and the name of
#   its socket in $wayland_server_display; its output goes to BASE/sway.log. Returns 1
#   with the reason in $wayland_server_error when it did not come up. The folders above
#   BASE must let the compositor's user through.
# as_wayland_user COMMAND...
#   Runs COMMAND as the compositor's user, with its XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
#   SWAYSOCK.
# wayland_program PATH
#   Prints the path of a copy of the program PATH that the compositor's user can run: a
#   build tree may lie in a folder only we can enter.
# stop_wayland_server
#   Ends the compositor and waits for it.
#
# sway refuses to run as root: as root, the compositor and its clients run as the user
# zendrel-test, made the first time.

# The callers read what start_wayland_server sets.
# shellcheck disable=SC2034

wayland_test_user=zendrel-test

# Makes the user once; suites that run side by side may ask at the same moment.
wayland_user_ready() {
  getent passwd "$wayland_test_user" >/dev/null && return 0
  (
    flock 9
    getent passwd "$wayland_test_user" >/dev/null ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$wayland_test_user"
  ) 9>/run/zendrel-test-user.lock
}

# The command that runs what follows it as the compositor's user, with only the
# environment given; a plain command, so that the pid of one started in the background
# is that of what it runs.
wayland_user_command() {  # NAME=VALUE...
  wayland_command=()
  [ "$(id -u)" -ne 0 ] ||
    wayland_command=(setpriv --reuid="$wayland_test_user" --regid="$wayland_test_user" --init-groups)
  wayland_command+=(env -i PATH="$PATH" HOME="$wayland_base/home" XDG_RUNTIME_DIR="$wayland_base/run"
    $(wayland_sanitizer_options) "$@")
}

# The sanitizers' settings of a sanitizer build go along; a suppressions file is copied
# where the compositor's user can read it.
wayland_sanitizer_options() {
  local name value file
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    value=${!name:-}
    [ -n "$value" ] || continue
    if [[ $value =~ suppressions=([^:]+) ]]; then
      file=$wayland_base/bin/$name.supp
      [ -e "$file" ] || install -m 0644 "${BASH_REMATCH[1]}" "$file"
      value=${value/${BASH_REMATCH[1]}/$file}
    fi
    echo "$name=$value"
  done
}

as_wayland_user() {  # COMMAND...
  wayland_user_command WAYLAND_DISPLAY="$wayland_server_display" SWAYSOCK="$(wayland_server_ipc)"
  "${wayland_command[@]}" "$@"
}

wayland_program() {  # PATH
  local copy
  copy="$wayland_base/bin/$(basename "$1")"
  [ -e "$copy" ] || install -m 0755 "$1" "$copy"
  echo "$copy"
}

start_wayland_server() {  # BASE [CONFIGURATION LINE...]
  wayland_base=$1 wayland_server_pid="" wayland_server_display="" wayland_server_error=""
  shift
  local owner socket
  if [ "$(id -u)" -eq 0 ]; then
    wayland_user_ready || { wayland_server_error="cannot make the user $wayland_test_user"; return 1; }
    owner=$wayland_test_user
  else
    owner=$(id -un)
  fi
  mkdir -p "$wayland_base/run" "$wayland_base/home" "$wayland_base/bin"
  chmod 0755 "$wayland_base" "$wayland_base/bin"
  chmod 0700 "$wayland_base/run" "$wayland_base/home"
  chown "$owner:" "$wayland_base/run" "$wayland_base/home"
  as_wayland_user test -w "$wayland_base/run" || {
    wayland_server_error="$owner cannot reach $wayland_base: a folder above it is closed to others"
    return 1
  }
  # Only the outputs: no bar, no Xwayland, no key bindings of sway's default configuration.
  cat >"$wayland_base/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1024x768 position 0 0
output HEADLESS-2 resolution 1024x768 position 1024 0
xwayland disable
CONFIG
  [ $# -eq 0 ] || printf '%s\n' "$@" >>"$wayland_base/sway.config"
  chmod 0644 "$wayland_base/sway.config"
  wayland_user_command WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2
  "${wayland_command[@]}" sway --config "$wayland_base/sway.config" >"$wayland_base/sway.log" 2>&1 &
  wayland_server_pid=$!
  # It answers once its IPC reports both outputs up at their size.
  for _ in $(seq 200); do
    kill -0 "$wayland_server_pid" 2>/dev/null || break
    socket=$(find "$wayland_base/run" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
    if [ -n "$socket" ]; then
      wayland_server_display=$socket
      [ "$(wayland_outputs_up)" = 2 ] && return 0
    fi
    sleep 0.05
  done
  if kill -0 "$wayland_server_pid" 2>/dev/null; then
    wayland_server_error="sway did not answer: $(cat "$wayland_base/sway.log")"
  else
    wayland_server_error="sway ended: $(cat "$wayland_base/sway.log")"
  fi
  stop_wayland_server
  return 1
}

# The compositor's IPC socket, for swaymsg.
wayland_server_ipc() {
  find "$wayland_base/run" -maxdepth 1 -type s -name "sway-ipc.*.$wayland_server_pid.sock" | head -n 1
}

# How many outputs are active at 1024 x 768.
wayland_outputs_up() {
  [ -n "$(wayland_server_ipc)" ] || { echo 0; return; }
  as_wayland_user swaymsg --pretty -t get_outputs 2>/dev/null |
    grep -c '^  Current mode: 1024x768 '  || true
}

stop_wayland_server() {
  [ -n "$wayland_server_pid" ] || return 0
  kill "$wayland_server_pid" 2>/dev/null || true
  wait "$wayland_server_pid" 2>/dev/null || true
  wayland_server_pid=""
}
