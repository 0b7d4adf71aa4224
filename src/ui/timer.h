#pragma once

#include <cstdint>
#include <functional>

namespace zendrel {

// Fires OnTimer on the GUI thread every Interval milliseconds while enabled.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(int milliseconds);
  int Interval() const { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  std::function<void()> OnTimer;

  // For the application's loop.
  std::uint64_t Due() const { return due_; }
  void Fire();

 private:
  int interval_ = 1000;
  bool enabled_ = false;
  std::uint64_t due_ = 0;
};

}  // namespace zendrel
