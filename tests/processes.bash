# shellcheck shell=bash
# Sourced by the test scripts whose programs start processes that outlive them (the info
# screen's own process, tests/gui/gui-test and tests/wayland/wayland-test): such a process
# is nobody's child once the program that started it has ended, and where the system
# does not reap it at once it stays a zombie for a while.

# Whether the process has ended: gone, or a zombie.
process_ended() {  # PID
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}

# Waits up to SECONDS for the process to end; fail is the sourcing script's.
expect_process_ended() {  # PID SECONDS
  for _ in $(seq $(($2 * 20))); do
    process_ended "$1" && return
    sleep 0.05
  done
  fail "process $1 still runs after $2 s"
}
