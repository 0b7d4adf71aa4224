// A long /s run on the in-memory platform: a million ticks, each a step of the sprite
// and a tile drawn, with the music played through hundreds of times. Built with the
// sanitizers, it shows that nothing leaks or goes out of bounds as the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "saver/sprite.h"
#include "scene/scene.h"
#include "ui/bitmap.h"
#include "ui/application.h"

namespace zendrel {
namespace {

constexpr std::uint64_t kTick = 40;
constexpr std::uint64_t kSteps = 1000000;
// Between two looks at the run's state, in ticks.
constexpr std::uint64_t kLookEvery = 10000;

class Soak : public test::WholeRunTest {};

platform::WindowHandle WindowCalled(const std::string& caption) {
  for (platform::WindowHandle window : headless::Windows()) {
    if (headless::Window(window)->setup.caption == caption) return window;
  }
  return 0;
}

// What a look at the running saver found wrong, if anything.
struct Looks {
  int taken = 0;
  std::string first_fault;
  platform::WindowHandle saver = 0;

  // The window's pixels under the tile of the last tick, where they are on screen. A tick
  // that draws through lent pixels leaves SpriteTile as it was: it is composed here.
  bool ShowsTheLastTile() const {
    ComposeSpriteTile();
    const headless::WindowState& window = *headless::Window(saver);
    const int left = SpriteX - kTileMargin, top = SpriteY - kTileMargin;
    const int first = std::max(left, 0), last = std::min(left + SpriteTile->Width(), window.width);
    for (int y = std::max(top, 0); y < std::min(top + SpriteTile->Height(), window.height); ++y) {
      if (first >= last) break;
      const std::uint8_t* shown =
          &window.pixels[(static_cast<std::size_t>(y) * window.width + first) * 3];
      const std::uint8_t* tile = SpriteTile->ScanLine(y - top) + 3 * (first - left);
      if (!std::equal(tile, tile + 3 * (last - first), shown)) return false;
    }
    return true;
  }

  void Take() {
    ++taken;
    if (!first_fault.empty()) return;
    if (saver == 0) saver = WindowCalled("Form1");
    const std::string at = " at " + std::to_string(headless::Now()) + " ms";
    if (FrameIndex < 0 || FrameIndex >= kFrameCount) {
      first_fault = "frame " + std::to_string(FrameIndex) + at;
    } else if (SpriteX < -2 * FrameWidth || SpriteX > ScreenWidth) {
      first_fault = "sprite x " + std::to_string(SpriteX) + at;
    } else if (!ShowsTheLastTile()) {
      first_fault = "the window does not show the last tile" + at;
    } else if (!headless::MusicPlaying()) {
      first_fault = "no music" + at;
    } else if (headless::Windows().size() != 2) {
      first_fault = std::to_string(headless::Windows().size()) + " windows" + at;
    }
  }
};

// Looks at the run every kLookEvery ticks, half a tick after one, until the end.
void LookFrom(std::uint64_t at, Looks& looks) {
  headless::ScheduleAction(at, [at, &looks] {
    looks.Take();
    if (at + kLookEvery * kTick < kSteps * kTick) LookFrom(at + kLookEvery * kTick, looks);
  });
}

TEST_F(Soak, AMillionTicksOfTheSaver) {
  headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", "on");
  Looks looks;
  LookFrom(kLookEvery * kTick + kTick / 2, looks);
  // The key comes after the millionth tick, at 40,000,000 ms.
  const std::uint64_t key_at = kSteps * kTick + kTick / 2;
  headless::Schedule(key_at, platform::Message{0, platform::WM_KEYDOWN, 'A', 0});
  // Should the close show the info screen, its "OK".
  test::ScheduleClick(key_at + 1000, test::kInfoOkX, test::kInfoOkY);

  ASSERT_EQ(RunProgram({"/s"}), 0);

  EXPECT_EQ(looks.first_fault, "");
  EXPECT_EQ(looks.taken, static_cast<int>(kSteps / kLookEvery) - 1);
  ASSERT_NE(looks.saver, 0u);
  // The first paint, then one tile a tick.
  EXPECT_EQ(headless::Window(looks.saver)->bitmap_draws, static_cast<int>(1 + kSteps));
  EXPECT_GT(headless::Window(looks.saver)->lent_shows, static_cast<int>(kSteps / 2));
  EXPECT_EQ(headless::Window(looks.saver)->lent_fourth_faults, 0);
  // The piece is 64 s long: it was started at the first tick and again at each of its
  // ends before the key.
  const auto& commands = headless::MciCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "play notify"),
            static_cast<long>(1 + (key_at - kTick) / 64000));
  EXPECT_EQ(headless::CursorCounter(), 0);
  EXPECT_FALSE(std::filesystem::exists(MusicFile()));
  EXPECT_EQ(ScreenBackground, nullptr);
}

}  // namespace
}  // namespace zendrel
