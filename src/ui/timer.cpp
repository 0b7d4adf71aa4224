#include "ui/timer.h"

#include "platform/platform.h"
#include "ui/application.h"

namespace zendrel {

Timer::Timer() { Application::Instance().RegisterTimer(this); }

Timer::~Timer() { Application::Instance().UnregisterTimer(this); }

void Timer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  if (enabled_) due_ = platform::TickCount() + interval_;
}

void Timer::SetEnabled(bool enabled) {
  if (enabled && !enabled_) due_ = platform::TickCount() + interval_;
  enabled_ = enabled;
}

void Timer::Fire() {
  // The next tick counts from now: a late tick is not made up for.
  due_ = platform::TickCount() + interval_;
  if (OnTimer) OnTimer();
}

}  // namespace zendrel
