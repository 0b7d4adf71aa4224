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
  // Up to this many ticks after a due one may run at once, while no input waits and no
  // modal form is up, where the display holds what each one draws until its own time: the
  // process then wakes once for them all. For a timer whose ticks only draw, or do nothing
  // else that matters a tick early. None unless set.
  void SetTicksAhead(int ticks) { ticks_ahead_ = ticks; }
  int TicksAhead() const { return ticks_ahead_; }

  std::function<void()> OnTimer;

  // For the application's loop.
  std::uint64_t Due() const { return due_; }
  void Fire();
  // The tick after the one that fired last, an interval before its time.
  void FireAhead();

 private:
  int interval_ = 1000;
  bool enabled_ = false;
  int ticks_ahead_ = 0;
  std::uint64_t due_ = 0;
};

}  // namespace zendrel
