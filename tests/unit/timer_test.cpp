// The timer on the in-memory platform's fake clock: a tick that comes late is delivered
// once, as soon as the loop can, and the next one is due an interval after it. Where the
// display holds requests, a timer's ticks ahead run with its due one, after any input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/timer.h"

namespace zendrel {
namespace {

class TimerTicks : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
    timer_.SetInterval(40);
    timer_.OnTimer = [this] {
      ticks_.push_back(platform::TickCount());
      if (handler_cost_ > 0) platform::Sleep(handler_cost_);
    };
  }
  void TearDown() override { Application::Instance().Reset(); }

  Timer timer_;
  int handler_cost_ = 0;
  std::vector<std::uint64_t> ticks_;
};

TEST_F(TimerTicks, SlowHandlersGetOneTickEachAndNoBurstAfterThem) {
  handler_cost_ = 100;
  timer_.SetEnabled(true);
  while (ticks_.size() < 3) Application::Instance().HandleMessage();
  handler_cost_ = 0;
  while (ticks_.size() < 6) Application::Instance().HandleMessage();
  // Each slow tick is late and comes as soon as the handler before it has ended; once
  // the handlers are quick again, the ticks are 40 ms apart.
  EXPECT_EQ(ticks_, (std::vector<std::uint64_t>{40, 140, 240, 340, 380, 420}));
}

TEST_F(TimerTicks, StalledLoopDeliversOneTickNotTheMissedOnes) {
  timer_.SetEnabled(true);
  platform::Sleep(500);  // twelve intervals without a look at the loop
  Application::Instance().ProcessMessages();
  EXPECT_EQ(ticks_, (std::vector<std::uint64_t>{500}));
  Application::Instance().HandleMessage();
  EXPECT_EQ(ticks_, (std::vector<std::uint64_t>{500, 540}));
}

TEST_F(TimerTicks, InputThatCameDuringATickGoesBeforeTheNextTick) {
  std::vector<std::uint32_t> seen;
  Application::Instance().OnMessage = [&seen](platform::Message& message, bool&) {
    seen.push_back(message.message);
  };
  timer_.OnTimer = [this] {
    ticks_.push_back(platform::TickCount());
    if (ticks_.size() == 1) platform::PostMessage(platform::Message{0, platform::WM_KEYDOWN, 0x41, 1});
  };
  timer_.SetEnabled(true);
  while (ticks_.size() < 3) Application::Instance().HandleMessage();
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{platform::WM_TIMER, platform::WM_KEYDOWN,
                                               platform::WM_TIMER, platform::WM_TIMER}));
  EXPECT_EQ(ticks_, (std::vector<std::uint64_t>{40, 80, 120}));
}

}  // namespace
}  // namespace zendrel
