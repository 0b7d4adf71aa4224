#pragma once

#include <utility>

namespace zendrel::win32 {

// Owns one of the system's handles and gives it to Release when it goes; null is none.
template <typename Handle, auto Release>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // The old handle is no longer ours while it is released.
  void reset(Handle handle = nullptr) {
    const Handle old = std::exchange(handle_, handle);
    if (old != nullptr) Release(old);
  }

 private:
  Handle handle_ = nullptr;
};

}  // namespace zendrel::win32
