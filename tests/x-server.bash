# shellcheck shell=bash
# Sourced by the test scripts that start X servers of their own (tests/gui/gui-test,
# tests/win32/wine-test), so that every server they start picks its display the same way.
#
# start_x_server BASE SERVER ARGUMENTS...
#   Starts SERVER with ARGUMENTS on a display of its own and returns once it takes
#   connections, with its pid in $x_server_pid and its display number in
#   $x_server_display; its output goes to BASE.log. Returns 1 with the reason in
#   $x_server_error when no server came up.
#
# Without ZENDREL_TEST_DISPLAYS the server picks a free number itself (-displayfd). With
# ZENDREL_TEST_DISPLAYS=FIRST-LAST it takes one of that range only, so that suites that
# run side by side on one machine with ranges of their own never meet on one server.

# The callers read what start_x_server sets.
# shellcheck disable=SC2034

# A number another server holds, or held without cleaning up after itself.
x_display_taken() {  # NUMBER
  local lock=/tmp/.X$1-lock socket=/tmp/.X11-unix/X$1
  [ -e "$lock" ] || [ -L "$lock" ] || [ -e "$socket" ] || [ -L "$socket" ]
}

start_x_server() {  # BASE SERVER ARGUMENTS...
  local base=$1 range=${ZENDREL_TEST_DISPLAYS:-} first last number
  shift
  x_server_pid="" x_server_display="" x_server_error=""
  if [ -z "$range" ]; then
    x_server_on_any_display "$base" "$@"
    return
  fi
  if [[ ! $range =~ ^([0-9]+)-([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ]; then
    x_server_error="ZENDREL_TEST_DISPLAYS is '$range', not FIRST-LAST"
    return 1
  fi
  first=$((10#${BASH_REMATCH[1]})) last=$((10#${BASH_REMATCH[2]}))
  for ((number = first; number <= last; number++)); do
    x_display_taken "$number" && continue
    # The look above can race with another suite's start; the server's own lock file
    # settles it: it refuses a number whose lock another live server holds, and then the
    # next one is tried.
    x_server_on_display "$base" "$number" "$@" && return 0
    [ -n "$x_server_pid" ] && return 1
  done
  x_server_error="no display of $range is free${x_server_error:+; the last try: $x_server_error}"
  return 1
}

# -displayfd makes the server skip its lock file; it writes the number it took once it
# takes connections.
x_server_on_any_display() {  # BASE SERVER ARGUMENTS...
  local base=$1 fd pid
  : >"$base.display"
  exec {fd}>"$base.display"
  "${@:2}" -displayfd "$fd" -nolisten tcp -noreset >"$base.log" 2>&1 &
  pid=$!
  exec {fd}>&-
  for _ in $(seq 100); do
    [ -s "$base.display" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$base.display" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    x_server_error=$(cat "$base.log")
    return 1
  fi
  x_server_pid=$pid
  x_server_display=$(head -n1 "$base.display")
}

# A server started with a number writes its lock file and, when it finds SIGUSR1
# ignored, sends it to its parent once it takes connections. Returns 1 with
# $x_server_pid empty when the server ended at once (the number was taken), and with it
# set when the server stayed but never answered (it is ended then).
x_server_on_display() {  # BASE NUMBER SERVER ARGUMENTS...
  local base=$1 number=$2 pid previous
  previous=$(trap -p USR1)
  x_server_ready=0
  trap 'x_server_ready=1' USR1
  (trap '' USR1; exec "${@:3}" ":$number" -nolisten tcp -noreset) >"$base.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ "$x_server_ready" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$x_server_ready" = 1 ] || kill -0 "$pid" 2>/dev/null || {
    wait "$pid" 2>/dev/null || true
    eval "${previous:-trap - USR1}"
    x_server_error=":$number: $(cat "$base.log")"
    return 1
  }
  if [ "$x_server_ready" != 1 ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    eval "${previous:-trap - USR1}"
    x_server_pid=$pid
    x_server_error=":$number did not answer: $(cat "$base.log")"
    return 1
  fi
  eval "${previous:-trap - USR1}"
  x_server_pid=$pid
  x_server_display=$number
}
