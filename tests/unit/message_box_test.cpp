#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace zendrel {
namespace {

class OwnMessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
  }
  void TearDown() override { Application::Instance().Reset(); }

  // Shows the box until Enter closes it; the box's window.
  const headless::WindowState& Show(const std::string& text) {
    headless::Schedule(headless::Now() + 100,
                       platform::Message{0, platform::WM_KEYDOWN, platform::VK_RETURN, 0});
    MessageBox(text, "Zendrel Saver", MessageIcon::kError);
    for (platform::WindowHandle window : headless::Windows()) {
      const headless::WindowState& state = *headless::Window(window);
      if (state.setup.caption == "Zendrel Saver") return state;
    }
    ADD_FAILURE() << "no box was shown";
    static const headless::WindowState none;
    return none;
  }
};

// Like Windows' boxes, a long text wraps to about three fifths of the screen's width.
TEST_F(OwnMessageBox, WrapsALongTextWithinThreeFifthsOfTheScreen) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "audio output ";
  text += "missing.";
  const headless::WindowState& box = Show(text);
  EXPECT_LE(box.width, 1024 * 3 / 5);
  EXPECT_GT(box.width, 1024 / 3);
  int lines = 0;
  for (const headless::TextDraw& draw : headless::TextDraws()) {
    if (draw.text == "OK") continue;
    ++lines;
    EXPECT_LE(draw.x + platform::TextWidth(draw.font, draw.text), box.width) << draw.text;
  }
  EXPECT_GT(lines, 2);
}

// A word longer than the screen is wide is cut at its edge, not the box widened past it.
TEST_F(OwnMessageBox, NeverWiderThanTheScreen) {
  const headless::WindowState& box = Show(std::string(400, 'x'));
  EXPECT_LE(box.width, 1024);
}

}  // namespace
}  // namespace zendrel
