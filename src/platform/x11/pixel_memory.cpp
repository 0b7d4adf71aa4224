#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/platform.h"

namespace zendrel {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Under AddressSanitizer every block comes from new[], whose bounds it watches.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

bool Large(std::size_t bytes) { return !kSanitized && bytes >= kHugePage; }

}  // namespace

// A large block starts on a huge page's boundary and is asked to have huge pages: the
// kernel then backs each whole huge page of it with one when it is first touched. The
// last huge page is asked for only when the block fills most of it, so that it does
// not cost much more memory than the block.
std::uint8_t* platform::AllocatePixels(std::size_t bytes) {
  if (!Large(bytes)) return new std::uint8_t[bytes];
  const std::size_t span = RoundUp(bytes, kHugePage);
  const std::size_t reserved = span + kHugePage;
  void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = RoundUp(first, kHugePage);
  if (start > first) munmap(mapped, start - first);
  const std::uintptr_t end = start + span;
  if (first + reserved > end) munmap(reinterpret_cast<void*>(end), first + reserved - end);
  const std::size_t tail = bytes % kHugePage;
  const std::size_t huge = tail == 0 || tail >= kHugePage / 8 * 7 ? span : bytes - tail;
  // Without transparent huge pages the block simply keeps small ones.
  madvise(reinterpret_cast<void*>(start), huge, MADV_HUGEPAGE);
  return reinterpret_cast<std::uint8_t*>(start);
}

void platform::FreePixels(std::uint8_t* pixels, std::size_t bytes) noexcept {
  if (!pixels) return;
  if (!Large(bytes)) {
    delete[] pixels;
    return;
  }
  munmap(pixels, RoundUp(bytes, kHugePage));
}

}  // namespace zendrel
