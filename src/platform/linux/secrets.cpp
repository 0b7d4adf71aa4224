// The password's memory and the process that holds it, kept out of reach of the swap,
// core dumps and the user's other processes.
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"

namespace zendrel {

namespace {

// A page at least: an empty password has its buffer too.
std::size_t PagesFor(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size == 0 ? page : (size + page - 1) / page * page;
}

// Said once a run: the secret itself is never named.
void SayNotLocked(int error) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr, "%s: the password's memory cannot be locked (%s): it may reach the swap\n",
               program_invocation_short_name, std::strerror(error));
}

}  // namespace

// Pages of their own, so that the lock and the dump's exclusion cover nothing else.
platform::SecretBuffer::SecretBuffer(std::size_t size) : size_(size) {
  void* pages = mmap(nullptr, PagesFor(size_), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Past RLIMIT_MEMLOCK the pages stay unlocked: the password still works.
  if (mlock(pages, PagesFor(size_)) != 0) SayNotLocked(errno);
  madvise(pages, PagesFor(size_), MADV_DONTDUMP);
  bytes_ = static_cast<char*>(pages);
}

platform::SecretBuffer::~SecretBuffer() {
  explicit_bzero(bytes_, PagesFor(size_));
  munlock(bytes_, PagesFor(size_));
  munmap(bytes_, PagesFor(size_));
}

// Not dumpable: no core, and /proc/PID/mem and ptrace are the owner's no longer.
void platform::GuardSecrets() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void platform::WipeSecret(void* bytes, std::size_t size) { explicit_bzero(bytes, size); }

}  // namespace zendrel
