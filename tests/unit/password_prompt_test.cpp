// The password question through our own prompt, where the OS has no dialog of its own:
// whole saver runs on the in-memory platform with a scripted password check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialogs/dialog_look.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "scene/random.h"
#include "ui/application.h"

namespace zendrel {
namespace {

using platform::Message;

constexpr const char* kPromptCaption = "Zendrel Saver Password";
constexpr const char* kRight = "Open sesame";

class PromptRun : public test::WholeRunTest {
 protected:
  void SetUp() override {
    test::WholeRunTest::SetUp();
    headless::SetPasswordSetting(platform::PasswordSetting::kOn);
    Script(Accepting(kRight));
  }
  static void Script(headless::PasswordCheckScript script) {
    headless::SetPasswordCheck(std::move(script));
  }
  // A check that accepts RIGHT and ends DELAY_MS after it started.
  static headless::PasswordCheckScript Accepting(const std::string& right,
                                                 std::uint64_t delay_ms = 0) {
    headless::PasswordCheckScript script;
    script.right = right;
    script.delay_ms = delay_ms;
    return script;
  }

  static void Key(std::uint64_t ms, std::uintptr_t key) {
    headless::Schedule(ms, Message{0, platform::WM_KEYDOWN, key, 0});
  }
  // The characters as WM_CHAR messages, all at that moment, in order.
  static void Type(std::uint64_t ms, const std::u32string& text) {
    for (char32_t c : text) headless::Schedule(ms, Message{0, platform::WM_CHAR, c, 0});
  }
  static void MouseAt(std::uint64_t ms, int x, int y) {
    headless::Schedule(ms, Message{0, platform::WM_MOUSEMOVE, 0, platform::MakePointParam(x, y)});
  }
  // Keeps the info screen away from a close at that moment, so that the run ends there:
  // the generator moves on until the close's Random(3) draws no 0.
  static void NoInfoScreenAt(std::uint64_t ms) {
    headless::ScheduleAction(ms - 1, [] {
      for (;;) {
        const std::uint32_t seed = RandSeed;
        if (Random(3) != 0) {
          RandSeed = seed;
          return;
        }
      }
    });
  }
  // Opens the prompt with a key at that moment, types the right password and Enter.
  static void Unlock(std::uint64_t ms) {
    Key(ms, 'A');
    Type(ms + 10, U"Open sesame");
    Key(ms + 20, platform::VK_RETURN);
    NoInfoScreenAt(ms + 20);
  }

  static int Run() { return RunProgram({"/s"}); }

  static platform::WindowHandle Prompt() {
    for (platform::WindowHandle h : headless::Windows()) {
      if (headless::Window(h)->setup.caption == kPromptCaption) return h;
    }
    return 0;
  }
  // Every text drawn on a prompt.
  static std::vector<std::string> PromptTexts() {
    std::vector<std::string> texts;
    for (const auto& draw : headless::TextDraws()) {
      const headless::WindowState* window = headless::Window(draw.window);
      if (window != nullptr && window->setup.caption == kPromptCaption) texts.push_back(draw.text);
    }
    return texts;
  }
  static bool Drawn(const std::string& text) {
    const std::vector<std::string> texts = PromptTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The prompt's texts one after the other, so that a text that wraps over lines shows
  // whole where it was drawn.
  static std::string ShownText() {
    std::string shown;
    for (const std::string& text : PromptTexts()) shown += text + " ";
    return shown;
  }
  static bool Shown(const std::string& text) {
    return ShownText().find(text) != std::string::npos;
  }
  // Whether the saver window and a prompt show at that moment; read after the run.
  struct Seen {
    bool saver = false, prompt = false;
  };
  static void LookAt(std::uint64_t ms, Seen& seen) {
    headless::ScheduleAction(ms, [&seen] {
      for (platform::WindowHandle h : headless::Windows()) {
        const headless::WindowState& w = *headless::Window(h);
        if (w.setup.caption == "Form1") seen.saver = w.visible;
        if (w.setup.caption == kPromptCaption && w.visible) seen.prompt = true;
      }
    });
  }
};

TEST_F(PromptRun, RightPasswordClosesTheSaver) {
  Seen asking;
  LookAt(520, asking);
  Unlock(500);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 520u);
  EXPECT_TRUE(asking.saver);
  EXPECT_TRUE(asking.prompt);
  EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{kRight});
  EXPECT_EQ(headless::CursorCounter(), 0);
  EXPECT_FALSE(Application::Instance().OnMessage);
}

TEST_F(PromptRun, PromptLooksLikeTheDialogsAndMasksTheAnswer) {
  Seen asking;
  LookAt(515, asking);
  Unlock(500);
  Run();
  const headless::WindowState* prompt = headless::Window(Prompt());
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->setup.style, platform::WindowStyle::kDialog);
  EXPECT_GT(prompt->bitmap_draws, 0);  // the picture's strip behind the labels
  EXPECT_TRUE(Drawn("Password for tester:"));
  EXPECT_TRUE(Drawn("***********"));  // one mark for each of the 11 characters
  for (const auto& draw : headless::TextDraws()) {
    EXPECT_EQ(draw.text.find("sesame"), std::string::npos) << draw.text;
  }
  // Front labels in the face colour, with the shadow colour beside them.
  bool face = false, shadow = false;
  for (const auto& draw : headless::TextDraws()) {
    if (draw.window != Prompt() || draw.text != "Password for tester:") continue;
    face |= draw.font.red == FaceColor.r && draw.font.green == FaceColor.g &&
            draw.font.blue == FaceColor.b;
    shadow |= draw.font.red == ShadowColor.r && draw.font.green == ShadowColor.g &&
              draw.font.blue == ShadowColor.b;
  }
  EXPECT_TRUE(face);
  EXPECT_TRUE(shadow);
}

// What was typed, with Backspace taking whole characters, is what the check gets.
TEST_F(PromptRun, BackspaceDeletesAndTheCheckGetsWhatWasTyped) {
  const struct {
    std::u32string typed;
    int backspaces;
    std::u32string then;
    std::string checked;
  } cases[] = {
      {U"Open sesamx", 1, U"e", kRight},
      {U"a\u00e9", 1, U"b", "ab"},
      {U"\u00e9\u20ac\U0001F600", 0, U"", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {U"x", 3, U"y", "y"},              // Backspace on nothing does nothing
      {U"a\tb\x7F", 0, U"", "ab"},       // control characters type nothing
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.checked);
    Script(Accepting(c.checked));
    Key(500, 'A');
    Type(510, c.typed);
    for (int i = 0; i < c.backspaces; ++i) Key(511, platform::VK_BACK);
    Type(512, c.then);
    Key(520, platform::VK_RETURN);
    NoInfoScreenAt(520);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(headless::Now(), 520u);
    EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{c.checked});
  }
}

TEST_F(PromptRun, WrongPasswordSaysSoAndTheUserMayRetype) {
  Seen after_wrong;
  LookAt(700, after_wrong);
  Key(500, 'A');
  Type(510, U"guess");
  Key(520, platform::VK_RETURN);
  Type(1000, U"Open sesame");
  Key(1010, platform::VK_RETURN);
  NoInfoScreenAt(1010);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 1010u);
  EXPECT_TRUE(Drawn("Wrong password."));
  EXPECT_TRUE(after_wrong.saver);
  EXPECT_TRUE(after_wrong.prompt);
  EXPECT_EQ(headless::CheckedPasswords(), (std::vector<std::string>{"guess", kRight}));
  EXPECT_EQ(headless::CursorCounter(), 0);
}

// Escape goes back to the saver with nothing checked; the next sign of a user, a key or
// a move more than 5 pixels from where the pointer was at show, asks again.
TEST_F(PromptRun, EscapeGoesBackToTheRunningSaverAndTheNextInputAsksAgain) {
  const struct {
    const char* name;
    bool by_mouse;
  } cases[] = {{"key", false}, {"mouse", true}};
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    Seen cancelled;
    LookAt(800, cancelled);
    Key(500, 'A');
    Type(510, U"half");
    Key(600, platform::VK_ESCAPE);
    // Within 5 pixels: no question.
    MouseAt(900, 305, 205);
    if (c.by_mouse) {
      MouseAt(1000, 306, 200);
    } else {
      Key(1000, 'B');
    }
    Type(1010, U"Open sesame");
    Key(1020, platform::VK_RETURN);
    NoInfoScreenAt(1020);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(headless::Now(), 1020u);
    EXPECT_TRUE(cancelled.saver);
    EXPECT_FALSE(cancelled.prompt);
    EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{kRight});
    EXPECT_EQ(StartCursorPos.x, 300);
    EXPECT_EQ(StartCursorPos.y, 200);
    EXPECT_EQ(headless::CursorCounter(), 0);
  }
}

// A check that cannot be made never lets the user through: the prompt says why, Enter
// again fails again, and the saver runs on until a check can be made.
TEST_F(PromptRun, CheckErrorKeepsTheSaverLockedAndSaysWhy) {
  const std::string why = "The password cannot be checked: Module is unknown";
  headless::PasswordCheckScript failing = Accepting(kRight);
  failing.error = why;
  Script(failing);
  Seen locked;
  LookAt(1500, locked);
  Key(500, 'A');
  Type(510, U"Open sesame");
  Key(520, platform::VK_RETURN);
  Type(600, U"Open sesame");
  Key(610, platform::VK_RETURN);
  Key(700, platform::VK_ESCAPE);
  headless::ScheduleAction(2000, [] { Script(Accepting(kRight)); });
  Unlock(3000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 3020u);
  EXPECT_TRUE(Drawn(why));
  EXPECT_TRUE(locked.saver);
  EXPECT_EQ(headless::CheckedPasswords(), (std::vector<std::string>{kRight, kRight, kRight}));
  EXPECT_EQ(headless::CursorCounter(), 0);
}

// While PAM takes its time, the prompt keeps drawing and takes only Escape; the end of a
// check that was given up on changes nothing.
TEST_F(PromptRun, WhileACheckRunsOnlyEscapeCounts) {
  Script(Accepting(kRight, 2000));
  Key(500, 'A');
  Type(510, U"Open sesame");
  Key(520, platform::VK_RETURN);
  Type(900, U"more");
  Key(910, platform::VK_BACK);
  Key(920, platform::VK_RETURN);
  NoInfoScreenAt(2520);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 2520u);
  EXPECT_TRUE(Drawn("Checking the password..."));
  EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{kRight});
}

TEST_F(PromptRun, EscapeDuringACheckCancelsAndItsLateAnswerIsIgnored) {
  Script(Accepting(kRight, 2000));
  Seen after_late_answer;
  LookAt(3000, after_late_answer);
  Key(500, 'A');
  Type(510, U"Open sesame");
  Key(520, platform::VK_RETURN);
  Key(600, platform::VK_ESCAPE);  // the check ends at 2520, accepted, but nobody waits
  Key(4000, 'A');
  Type(4010, U"wrong");
  Key(4020, platform::VK_RETURN);  // refused at 6020
  Key(6500, platform::VK_ESCAPE);
  Unlock(7000);                    // accepted at 9020
  NoInfoScreenAt(9020);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 9020u);
  EXPECT_TRUE(after_late_answer.saver);
  EXPECT_FALSE(after_late_answer.prompt);
  EXPECT_EQ(headless::CursorCounter(), 0);
}

// The right password of an account that may not log in keeps the saver locked and says
// so, not that the password was wrong.
TEST_F(PromptRun, AccountRefusalSaysSoInItsOwnWords) {
  headless::PasswordCheckScript refusing = Accepting(kRight);
  refusing.account_refused = true;
  Script(refusing);
  Seen refused;
  LookAt(800, refused);
  Unlock(500);
  Key(900, platform::VK_ESCAPE);
  headless::ScheduleAction(1000, [] { Script(Accepting(kRight)); });
  Unlock(2000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 2020u);
  EXPECT_TRUE(refused.saver);
  EXPECT_TRUE(refused.prompt);
  EXPECT_TRUE(Shown("The password is right, but this account may not log in now."));
  EXPECT_FALSE(Drawn("Wrong password."));
  EXPECT_EQ(headless::CheckedPasswords(), (std::vector<std::string>{kRight, kRight}));
}

// What the system says during a check shows under the prompt's own words, one text a
// line: while the check runs and after its end, whatever the end.
TEST_F(PromptRun, TheSystemsMessagesShowInThePrompt) {
  const std::vector<std::string> said = {"Authentication failed",
                                         "The account is locked due to 3 failed logins."};
  const struct {
    const char* name;
    bool account_refused;
    const char* error;
    const char* end;
  } cases[] = {
      {"refused", false, "", "Wrong password."},
      {"account", true, "", "The password is right, but this account may not log in now."},
      {"error", false, "The password cannot be checked: x", "The password cannot be checked: x"},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    headless::PasswordCheckScript script = Accepting(kRight, 2000);
    script.account_refused = c.account_refused;
    script.error = c.error;
    script.messages = said;
    Script(script);
    std::string while_checking;
    headless::ScheduleAction(1500, [&while_checking] { while_checking = ShownText(); });
    Key(500, 'A');
    Type(510, std::string(c.name) == "refused" ? U"guess" : U"Open sesame");
    Key(520, platform::VK_RETURN);
    headless::ScheduleAction(3000, [] { Script(Accepting(kRight)); });
    Type(3010, U"Open sesame");
    Key(3020, platform::VK_RETURN);
    NoInfoScreenAt(3020);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(headless::Now(), 3020u);
    EXPECT_NE(while_checking.find("Checking the password..."), std::string::npos);
    for (const std::string& text : said) {
      EXPECT_NE(while_checking.find(text), std::string::npos) << text;
      EXPECT_TRUE(Shown(text)) << text;
    }
    EXPECT_TRUE(Shown(c.end));
  }
}

// A check that cannot start leaves nothing behind: the prompt says so, the typed text is
// gone, and the next try is checked as usual.
TEST_F(PromptRun, CheckThatCannotStartSaysSoWipesAndLetsTheUserTryAgain) {
  headless::PasswordCheckScript cannot_start = Accepting(kRight);
  cannot_start.cannot_start = "Resource temporarily unavailable";
  Script(cannot_start);
  Seen after;
  LookAt(800, after);
  Key(500, 'A');
  Type(510, U"Open sesame");
  Key(520, platform::VK_RETURN);
  headless::ScheduleAction(1000, [] { Script(Accepting(kRight)); });
  Type(1010, U"Open sesame");
  Key(1020, platform::VK_RETURN);
  NoInfoScreenAt(1020);
  headless::ScheduleEndFromOutside(5000);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(headless::Now(), 1020u);
  EXPECT_TRUE(after.saver);
  EXPECT_TRUE(after.prompt);
  EXPECT_TRUE(Shown("The password check could not start: Resource temporarily unavailable"));
  // Typed again after the failure, the password is checked alone: the first went.
  EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{kRight});
}

// Passwords of up to 1024 bytes go to the check whole; a character more says that the
// password cannot be longer, and is not taken.
TEST_F(PromptRun, LongPasswordsGoWholeAndTheLimitIsSaid) {
  const std::u32string e_acute(1, U'\u00e9');
  const struct {
    std::u32string typed;
    std::string checked;
    bool too_long;
  } cases[] = {
      {std::u32string(300, U'x'), std::string(300, 'x'), false},
      {std::u32string(1024, U'x'), std::string(1024, 'x'), false},
      {std::u32string(1025, U'x'), std::string(1024, 'x'), true},
      // Two bytes where only one is left: the character is not cut.
      {std::u32string(1023, U'x') + e_acute, std::string(1023, 'x'), true},
      {std::u32string(1022, U'x') + e_acute, std::string(1022, 'x') + "\xC3\xA9", false},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.typed.size());
    Script(Accepting(c.checked));
    Key(500, 'A');
    Type(510, c.typed);
    Key(520, platform::VK_RETURN);
    NoInfoScreenAt(520);
    headless::ScheduleEndFromOutside(5000);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(headless::Now(), 520u);
    EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{c.checked});
    EXPECT_EQ(Drawn("The password cannot be any longer."), c.too_long);
  }
}

TEST_F(PromptRun, TestRunAndSettingsOffCloseWithoutThePrompt) {
  const struct {
    bool test_run;
    platform::PasswordSetting setting;
  } cases[] = {{true, platform::PasswordSetting::kOn},
               {false, platform::PasswordSetting::kOff},
               {false, platform::PasswordSetting::kNoKey},
               {false, platform::PasswordSetting::kUnreadable}};
  for (const auto& c : cases) {
    SetUp();
    TestRun = c.test_run;
    headless::SetPasswordSetting(c.setting);
    Key(500, 'A');
    NoInfoScreenAt(500);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(headless::Now(), 500u);
    EXPECT_EQ(Prompt(), 0u);
    EXPECT_EQ(headless::CursorCounter(), 0);
    EXPECT_FALSE(headless::SecretsGuarded());
  }
}

// A locking saver keeps its memory out of reach from its show on, before any key.
TEST_F(PromptRun, ALockingSaverGuardsItsSecretsFromItsShow) {
  bool guarded_at_show = false;
  headless::ScheduleAction(100, [&guarded_at_show] { guarded_at_show = headless::SecretsGuarded(); });
  Unlock(500);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(guarded_at_show);
}

// Thirty seconds after the last key the prompt goes back to the saver with what was typed
// gone, as Escape does; the next input asks anew. A key restarts the wait, a move does not.
TEST_F(PromptRun, PromptLeftAloneGoesBackToTheSaverAndForgetsWhatWasTyped) {
  Seen waiting, left;
  Key(500, 'A');
  Type(510, U"half");
  Type(20000, U"way");
  MouseAt(40000, 400, 300);
  LookAt(20000 + 29990, waiting);
  LookAt(20000 + 30010, left);
  Unlock(60000);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(waiting.prompt);
  EXPECT_FALSE(left.prompt);
  EXPECT_TRUE(left.saver);
  EXPECT_EQ(headless::CheckedPasswords(), std::vector<std::string>{kRight});
  EXPECT_EQ(headless::CursorCounter(), 0);
}

}  // namespace
}  // namespace zendrel
