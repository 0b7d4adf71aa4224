# Sourced by the Wine runners. Wine runs the 32-bit program as a 32-bit Linux process;
# a kernel that refuses every 32-bit program (IA-32 emulation off, as on some virtual
# machines) cannot run it whatever is installed. Such a case ends with 77, which ctest
# reports as skipped with this reason; anywhere else it runs.
kernel_runs_32_bit_programs() {
  local loader=/lib/ld-linux.so.2 said
  [ -x "$loader" ] || return 0  # without the loader Wine itself says what is missing
  said=$("$loader" --version 2>&1 >/dev/null) && return 0
  case $said in
    *"Exec format error"*) return 1 ;;
    *) return 0 ;;
  esac
}

skip_where_the_kernel_runs_no_32_bit_programs() {
  kernel_runs_32_bit_programs && return 0
  echo "SKIP: this kernel runs no 32-bit programs (IA-32 emulation is off: $(uname -r)), so Wine cannot start the 32-bit program" >&2
  exit 77
}
