// The configuration dialog: its look and label buttons on a dialog made directly, and
// whole /c runs of the program against the in-memory settings store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialogs/config_screen.h"
#include "dialogs/settings.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"

namespace zendrel {
namespace {

using platform::Message;

// Empty when nothing was ever written, which lets a test tell "not saved" from a saved "off".
std::optional<std::string> Stored() {
  return headless::ProfileString("control.ini", "Zendrel_Saver", "sound");
}

struct Point {
  int x, y;
};

// Label centres, and places covered by no label button, in client pixels.
constexpr Point kVisit{148, 91};
constexpr Point kSoundCaption{80, 147};
// The centre of Label28, which spans x 200 to 248 and y 134 to 158. If the layout moves, these
// points must move with it.
constexpr Point kSoundValue{224, 146};
constexpr Point kTest{72, 210};
constexpr Point kCancel{157, 210};
constexpr Point kReady{244, 210};
// Between the "Visit" shadow, which ends at y 103, and the On/Off value, which starts at y 134.
constexpr Point kFree{160, 120};
constexpr Point kTitle{160, 20};
constexpr Point kCredit{160, 58};
// Label16 ends at x 112 and Label17 starts at 117, so x 115 hits only the shadow, which spans 38
// to 118.
constexpr Point kTestShadowStrip{115, 215};  // Label19 where Label16 does not cover it
// Where the info screen has its "OK", for a run that ends with it.
constexpr Point kInfoOk{160, 378};

// A dialog made and shown as start-up makes it, input handed to it directly.
class ConfigDialog : public test::SceneTest {
 protected:
  // Tests that loop over cases call this again for each case, on top of the framework's own call,
  // so it must reset all state a case can change, the global flags included.
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
    SoundOn = false;
    TestRun = false;
    SaverFormsCreated = false;
    SetUpSceneAt(1024, 768);
  }
  // Runs twice in a row after such a loop, once by hand and once by the framework, so it must do
  // no harm when there is nothing left to undo.
  void TearDown() override {
    Application::Instance().Reset();
    test::SceneTest::TearDown();
  }
  // Fills the global configscreen, which Send dereferences, so a test must call this first.
  void Open() {
    Application::Instance().CreateForm(configscreen);
    configscreen->Show();
  }
  // Goes straight to the dialog without the message queue or the fake clock, so the effect can be
  // checked as soon as this returns.
  static void Send(std::uint32_t message, Point at) {
    configscreen->Dispatch(
        Message{configscreen->Handle(), message, 0, platform::MakePointParam(at.x, at.y)});
  }
  static Point TopLeft(const Label& label) { return {label.Bounds().left, label.Bounds().top}; }
};

// Turns the colour into a word so that a failed comparison can be read; a colour that is none of
// the three gives "other" and matches no expectation.
std::string Colour(Rgb c) {
  if (c == FaceColor) return "face";
  if (c == HoverColor) return "hover";
  return c == ShadowColor ? "shadow" : "other";
}

TEST_F(ConfigDialog, WindowLabelsAndStackingAreAsDesigned) {
  Open();
  const Rect& bounds = configscreen->Bounds();
  EXPECT_EQ(bounds.left, 447);
  EXPECT_EQ(bounds.top, 247);
  EXPECT_EQ(bounds.Width(), 320);
  EXPECT_EQ(bounds.Height(), 240);
  EXPECT_EQ(configscreen->Caption(), "Zendrel Saver");
  EXPECT_EQ(headless::Window(configscreen->Handle())->setup.style, platform::WindowStyle::kDialog);

  Tconfigscreen& d = *configscreen;
  // Each front label has a shadow with the same caption, size and font, moved right and down by
  // the shift. The title at {40, 8, 280, 39} with shift 6 has its shadow at {46, 14, 286, 45}.
  const struct {
    const char* name;
    const Label& front;
    const Label& shadow;
    std::string caption;
    Rect rect;
    int shift, height;
  } pairs[] = {
      {"title", d.Label1, d.Label2, "Zendrel Saver", {40, 8, 280, 39}, 6, 28},
      {"credit", d.Label7, d.Label3, "by the Zendrel Saver team", {0, 52, 320, 67}, 1, 11},
      {"address", d.Label6, d.Label4, AddressCaption(WebPageAddress), {80, 64, 240, 79}, 1, 11},
      {"visit", d.Label8, d.Label12, "Visit webpage >>>", {76, 83, 220, 99}, 4, 14},
      {"sound", d.Label30, d.Label29, "Sound: ", {32, 139, 128, 155}, 4, 14},
      {"value", d.Label28, d.Label27, "Off", {200, 134, 248, 158}, 6, 21},
      {"test", d.Label16, d.Label19, "Test", {32, 198, 112, 222}, 6, 21},
      {"cancel", d.Label17, d.Label20, "Cancel", {117, 198, 197, 222}, 6, 21},
      {"ready", d.Label18, d.Label21, "Ready", {204, 198, 284, 222}, 6, 21},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.front.Caption(), p.caption);
    EXPECT_EQ(p.shadow.Caption(), p.caption);
    const Rect& f = p.front.Bounds();
    const Rect& s = p.shadow.Bounds();
    // Compared as vectors so that a failure prints all four edges at once.
    EXPECT_EQ(std::vector<int>({f.left, f.top, f.right, f.bottom}),
              std::vector<int>({p.rect.left, p.rect.top, p.rect.right, p.rect.bottom}));
    EXPECT_EQ(std::vector<int>({s.left, s.top, s.right, s.bottom}),
              std::vector<int>({p.rect.left + p.shift, p.rect.top + p.shift,
                                p.rect.right + p.shift, p.rect.bottom + p.shift}));
    for (const Label* label : {&p.front, &p.shadow}) {
      const Font& font = label->GetFont();
      EXPECT_EQ(font.Name, "Arial");
      EXPECT_EQ(font.Height, p.height);
      EXPECT_TRUE(font.Bold);
      EXPECT_TRUE(font.Italic);
    }
    EXPECT_EQ(Colour(p.front.GetFont().Color), "face");
    EXPECT_EQ(Colour(p.shadow.GetFont().Color), "shadow");
  }

  // One paint draws every label once, bottom first.
  const std::size_t before = headless::TextDraws().size();
  // Only draws after the count taken above belong to this paint; showing the dialog may already
  // have drawn text.
  configscreen->Dispatch(Message{configscreen->Handle(), platform::WM_PAINT, 0, 0});
  std::vector<std::string> drawn;
  for (std::size_t i = before; i < headless::TextDraws().size(); ++i) {
    const headless::TextDraw& draw = headless::TextDraws()[i];
    // A label and its shadow draw the same text, so the colour is the only thing that tells the
    // two apart in the list.
    drawn.push_back(draw.text + (Colour(Rgb{draw.font.red, draw.font.green, draw.font.blue}) ==
                                         "shadow"
                                     ? " (shadow)"
                                     : ""));
  }
  const std::string address = AddressCaption(WebPageAddress);
  // Later draws cover earlier ones, so each shadow has to come before its own label. The two
  // blanks in "Sound:  (shadow)" are the caption's own closing blank and the suffix's.
  const std::vector<std::string> expected = {
      "by the Zendrel Saver team (shadow)", address + " (shadow)", "Zendrel Saver (shadow)",
      "Ready (shadow)", "Cancel (shadow)", "Test (shadow)", "Test", "Cancel", "Ready", address,
      "by the Zendrel Saver team", "Visit webpage >>> (shadow)", "Visit webpage >>>",
      "Zendrel Saver", "Off (shadow)", "Off", "Sound:  (shadow)", "Sound: "};
  // Comparing the whole list catches a missing label, a label drawn twice and a wrong order alike.
  EXPECT_EQ(drawn, expected);
}

TEST_F(ConfigDialog, AddressCaptionIsTheAddressWithoutSchemeAndClosingSlash) {
  const struct {
    const char* address;
    const char* caption;
  } cases[] = {
      {"https://zendrel-saver.example.org/", "zendrel-saver.example.org"},
      {"http://example.org/saver/", "example.org/saver"},
      {"example.org", "example.org"},
      {"", ""},
  };
  // Only the closing slash goes: "example.org/saver/" keeps the one in the middle. Without a
  // scheme or closing slash the address comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(AddressCaption(c.address), c.caption) << c.address;
}

// The match is exact, case included: a stored "On" is not "on" and shows as Off, like a missing
// entry.
TEST_F(ConfigDialog, SoundValueShowsTheStoredSetting) {
  const struct {
    std::optional<std::string> stored;
    const char* shown;
  } cases[] = {{"on", "On"}, {"off", "Off"}, {std::nullopt, "Off"}, {"On", "Off"}};
  for (const auto& c : cases) {
    SetUp();
    if (c.stored) headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", *c.stored);
    // For a stored "on" memory says off, and for a missing entry memory says on, so a dialog that
    // trusted memory would show the wrong word in both.
    SoundOn = !c.stored;  // the dialog reads the file again, whatever memory holds
    Open();
    EXPECT_EQ(configscreen->Label28.Caption(), c.shown) << c.stored.value_or("(none)");
    EXPECT_EQ(configscreen->Label27.Caption(), c.shown);
    TearDown();
  }
}

TEST_F(ConfigDialog, HoverFollowsTheLastMoveOverASource) {
  // Moving to the free area or to "Sound: " clears the highlight. The title, the credit and a
  // shadow do not take part, so the label highlighted before them stays so.
  const struct {
    const char* moves;
    std::vector<Point> path;
    // Visit, Test, Cancel, Ready, On/Off.
    std::vector<std::string> colours;
  } cases[] = {
      {"none", {}, {"face", "face", "face", "face", "face"}},
      {"visit", {kVisit}, {"hover", "face", "face", "face", "face"}},
      {"test", {kTest}, {"face", "hover", "face", "face", "face"}},
      {"cancel", {kCancel}, {"face", "face", "hover", "face", "face"}},
      {"ready", {kReady}, {"face", "face", "face", "hover", "face"}},
      {"value", {kSoundValue}, {"face", "face", "face", "face", "hover"}},
      {"test, ready", {kTest, kReady}, {"face", "face", "face", "hover", "face"}},
      {"test, free area", {kTest, kFree}, {"face", "face", "face", "face", "face"}},
      {"test, sound caption", {kTest, kSoundCaption}, {"face", "face", "face", "face", "face"}},
      {"test, title", {kTest, kTitle}, {"face", "hover", "face", "face", "face"}},
      {"test, credit", {kTest, kCredit}, {"face", "hover", "face", "face", "face"}},
      {"test, its shadow", {kTest, kTestShadowStrip}, {"face", "hover", "face", "face", "face"}},
  };
  for (const auto& c : cases) {
    SetUp();
    Open();
    // Only the colours after the last move are compared, so a path of two points shows whether the
    // second move undid the first.
    for (const Point& at : c.path) Send(platform::WM_MOUSEMOVE, at);
    Tconfigscreen& d = *configscreen;
    std::vector<std::string> colours;
    // Must keep the order in which the cases list their colours.
    for (const Label* label : {&d.Label8, &d.Label16, &d.Label17, &d.Label18, &d.Label28}) {
      colours.push_back(Colour(label->GetFont().Color));
    }
    EXPECT_EQ(colours, c.colours) << c.moves;
    // "Sound: " and every shadow keep their colours.
    EXPECT_EQ(Colour(d.Label30.GetFont().Color), "face") << c.moves;
    EXPECT_EQ(Colour(d.Label19.GetFont().Color), "shadow") << c.moves;
    TearDown();
  }
}

TEST_F(ConfigDialog, PressShiftsAndReleaseRunsTheActionThenShiftsBack) {
  using platform::WM_LBUTTONDBLCLK, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
      platform::WM_MBUTTONDOWN, platform::WM_MBUTTONUP, platform::WM_RBUTTONDOWN,
      platform::WM_RBUTTONUP, platform::WM_MOUSEMOVE;
  struct Step {
    std::uint32_t message;
    Point at;
  };
  // The label is given as a function because each case opens a new dialog, and the label does not
  // exist until then. The two counts say how often the press and release should toggle the sound
  // or open the web page.
  const struct {
    const char* name;
    Label& (*label)(Tconfigscreen&);
    std::vector<Step> steps;
    int toggles, web_pages;
  } cases[] = {
      {"left click on On/Off", [](Tconfigscreen& d) -> Label& { return d.Label28; },
       {{WM_LBUTTONDOWN, kSoundValue}, {WM_LBUTTONUP, kSoundValue}}, 1, 0},
      {"released outside", [](Tconfigscreen& d) -> Label& { return d.Label28; },
       {{WM_LBUTTONDOWN, kSoundValue}, {WM_MOUSEMOVE, kFree}, {WM_LBUTTONUP, kFree}}, 0, 0},
      {"out and back in", [](Tconfigscreen& d) -> Label& { return d.Label28; },
       {{WM_LBUTTONDOWN, kSoundValue}, {WM_MOUSEMOVE, kFree}, {WM_LBUTTONUP, {201, 135}}}, 1, 0},
      {"double click on On/Off", [](Tconfigscreen& d) -> Label& { return d.Label28; },
       {{WM_LBUTTONDOWN, kSoundValue}, {WM_LBUTTONUP, kSoundValue},
        {WM_LBUTTONDBLCLK, kSoundValue}, {WM_LBUTTONUP, kSoundValue}}, 1, 0},
      {"right button on Ready", [](Tconfigscreen& d) -> Label& { return d.Label18; },
       {{WM_RBUTTONDOWN, kReady}, {WM_RBUTTONUP, kReady}}, 0, 0},
      {"middle button on Test", [](Tconfigscreen& d) -> Label& { return d.Label16; },
       {{WM_MBUTTONDOWN, kTest}, {WM_MBUTTONUP, kTest}}, 0, 0},
      {"right button on On/Off", [](Tconfigscreen& d) -> Label& { return d.Label28; },
       {{WM_RBUTTONDOWN, kSoundValue}, {WM_RBUTTONUP, kSoundValue}}, 0, 0},
      {"left click on Visit", [](Tconfigscreen& d) -> Label& { return d.Label8; },
       {{WM_LBUTTONDOWN, kVisit}, {WM_LBUTTONUP, kVisit}}, 0, 1},
      {"left click on Sound:", [](Tconfigscreen& d) -> Label& { return d.Label30; },
       {{WM_LBUTTONDOWN, kSoundCaption}, {WM_LBUTTONUP, kSoundCaption}}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Open();
    Tconfigscreen& d = *configscreen;
    Label& label = c.label(d);
    // Taken before the first press, as every later position is measured from it.
    const Point home = TopLeft(label);
    // Every action sees the label still pressed.
    const std::function<void()> action = label.OnClick;
    std::vector<Point> seen_at_action;
    // Wraps the label's own handler to record where the label stands at the moment of the action,
    // then calls the copy taken above, so the real action still runs.
    label.OnClick = [&] {
      seen_at_action.push_back(TopLeft(label));
      action();
    };
    // The release at {201, 135} in "out and back in" is the top left pixel of the label in its
    // pressed place, one right and one down from {200, 134}. In the double click, the second press
    // comes as WM_LBUTTONDBLCLK and shifts the label again, but its release toggles nothing.
    for (const Step& step : c.steps) {
      Send(step.message, step.at);
      const bool down = step.message == WM_LBUTTONDOWN || step.message == WM_LBUTTONDBLCLK ||
                        step.message == WM_RBUTTONDOWN || step.message == WM_MBUTTONDOWN;
      // A move is neither a press nor a release, so no position is expected after it.
      if (step.message == WM_MOUSEMOVE) continue;
      const Point now = TopLeft(label);
      // Holds for the right and middle buttons too, which shift the label but run no action, and
      // for a release outside the label.
      EXPECT_EQ(now.x, home.x + (down ? 1 : 0));
      EXPECT_EQ(now.y, home.y + (down ? 1 : 0));
    }
    // Each action is recorded once, so the number of records must equal toggles and page openings
    // together; with the right and middle buttons it is zero.
    ASSERT_EQ(static_cast<int>(seen_at_action.size()), c.toggles + c.web_pages);
    for (const Point& at : seen_at_action) {
      EXPECT_EQ(at.x, home.x + 1);
      EXPECT_EQ(at.y, home.y + 1);
    }
    // SetUp leaves the sound off, so an odd number of toggles means on.
    EXPECT_EQ(SoundOn, c.toggles % 2 == 1);
    EXPECT_EQ(d.Label28.Caption(), c.toggles % 2 == 1 ? "On" : "Off");
    EXPECT_EQ(d.Label27.Caption(), d.Label28.Caption());
    // With a count of 0 the expected list is empty, so a page opened by mistake fails here as
    // well.
    EXPECT_EQ(headless::ShellOpens(),
              std::vector<std::string>(static_cast<std::size_t>(c.web_pages), WebPageAddress));
    // Nothing else happened: no save, no saver, the dialog still open.
    EXPECT_EQ(Stored(), std::nullopt);
    // Form1 is made when a saver starts, so null shows that none did.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_FALSE(Application::Instance().Terminated());
    EXPECT_EQ(Colour(d.Label30.GetFont().Color), "face");
    TearDown();
  }
}

// Whole runs of /c: input is scheduled on the fake clock, to the topmost window.
class ConfigRun : public ::testing::Test {
 protected:
  // Also called by hand inside loops, without a TearDown in between. The temporary directory then
  // exists already, which create_directories accepts.
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
    RandSeed = 0;
    SoundOn = false;
    TestRun = false;
    SaverFormsCreated = false;
    // The test's name is part of the path, which keeps the directories of different tests apart.
    temp_ = std::filesystem::temp_directory_path() /
            ("zendrel-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(temp_);
    headless::SetTempPath(temp_.string() + "/");
    headless::SetCursorPos(600, 300);
  }
  void TearDown() override {
    Application::Instance().Reset();
    std::filesystem::remove_all(temp_);
  }

  // The release follows 10 ms after the press and is what triggers the action, so a click on
  // Cancel at 300 ends the run at 310.
  static void ClickAt(std::uint64_t ms, Point at) {
    const std::intptr_t where = platform::MakePointParam(at.x, at.y);
    headless::Schedule(ms, Message{0, platform::WM_LBUTTONDOWN, 0, where});
    headless::Schedule(ms + 10, Message{0, platform::WM_LBUTTONUP, 0, where});
  }
  static void KeyAt(std::uint64_t ms, std::uintptr_t key) {
    headless::Schedule(ms, Message{0, platform::WM_KEYDOWN, key, 0});
  }
  // A key ends the saver; one run in three ends with the info screen, which its "OK"
  // then closes. Without it that click falls on the dialog, clear of every label.
  static void EndSaverAt(std::uint64_t ms) {
    // The last of these events comes 110 ms after the given time, so later input for the dialog
    // has to be scheduled after that.
    KeyAt(ms, 'A');
    ClickAt(ms + 100, kInfoOk);
  }
  // Looks through all text drawn since the last reset and needs the whole text to match, not a
  // part of it.
  static bool Drew(const std::string& text) {
    const auto& draws = headless::TextDraws();
    return std::any_of(draws.begin(), draws.end(),
                       [&](const headless::TextDraw& draw) { return draw.text == text; });
  }
  static int WindowsCaptioned(const std::string& caption) {
    int count = 0;
    for (const platform::WindowHandle window : headless::Windows()) {
      if (headless::Window(window)->setup.caption == caption) ++count;
    }
    return count;
  }

  std::filesystem::path temp_;
};

TEST_F(ConfigRun, ToggleThenCancelStoresNothing) {
  ClickAt(100, kSoundValue);
  ClickAt(300, kCancel);
  // Nothing scheduled above happens until this call runs the message loop; it returns when the
  // program has ended.
  EXPECT_EQ(RunProgram({"/c"}), 0);
  // The clock stands at the release on Cancel, so it was this click that ended the run and nothing
  // before it.
  EXPECT_EQ(headless::Now(), 310u);
  EXPECT_EQ(Stored(), std::nullopt);
  EXPECT_TRUE(SoundOn);  // the toggle was made, and lost with the program
  EXPECT_EQ(configscreen, nullptr);
}

TEST_F(ConfigRun, ReadyStoresTheToggledValueAndEnds) {
  for (const char* argument : {"/c", "/c:1234", ""}) {
    // Clears the store and the clock, without which the "on" saved by the previous round would
    // hide a failed save in this one.
    SetUp();
    std::vector<std::string> arguments;
    // The empty string stands for a start with no argument at all, not for an empty argument.
    if (*argument != '\0') arguments.push_back(argument);
    ClickAt(100, kSoundValue);
    ClickAt(300, kReady);
    EXPECT_EQ(RunProgram(arguments), 0) << argument;
    EXPECT_EQ(headless::Now(), 310u) << argument;
    EXPECT_EQ(Stored(), "on") << argument;
  }
}

TEST_F(ConfigRun, CloseBoxEndsLikeCancelAndKeysDoNothing) {
  // Starting from "on", the click turns the sound off, so a save made on closing would show up as
  // "off".
  headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", "on");
  ClickAt(100, kSoundValue);
  for (const std::uintptr_t key : {platform::VK_RETURN, platform::VK_ESCAPE, platform::VK_SPACE}) {
    // Adding the key code gives each key its own time: Return at 213, Escape at 227 and Space at
    // 232.
    KeyAt(200 + key, key);
  }
  headless::Schedule(1000, Message{0, platform::WM_CLOSE, 0, 0});
  EXPECT_EQ(RunProgram({"/c"}), 0);
  // The run lasted until the close message, so none of the keys ended it earlier.
  EXPECT_EQ(headless::Now(), 1000u);
  EXPECT_EQ(Stored(), "on");
}

TEST_F(ConfigRun, TestSavesRunsTheSaverOverTheDialogAndComesBack) {
  // With the password on, a normal saver may ask for it; the count checked below shows that a test
  // run does not.
  headless::SetPasswordSetting(platform::PasswordSetting::kOn);
  ClickAt(100, kSoundValue);
  ClickAt(200, kTest);
  bool running = false, test_run = false;
  const Form* main_form = nullptr;
  std::optional<std::string> stored_during;
  // Looks at the state while the saver runs, between the release on Test at 210 and the key at
  // 1000. The variables are filled by reference and read after the run.
  headless::ScheduleAction(500, [&] {
    running = Form1 != nullptr && Form1->Visible();
    test_run = TestRun;
    main_form = Application::Instance().MainForm();
    stored_during = Stored();
  });
  EndSaverAt(1000);
  bool back = false;
  // By now the saver has ended. Form1 is hidden but still there, and Label16 is back at x 32, its
  // place when not pressed.
  headless::ScheduleAction(1500, [&] {
    back = configscreen->Visible() && !Form1->Visible() && !TestRun &&
           configscreen->Label16.Bounds().left == 32;
  });
  ClickAt(2000, kCancel);
  EXPECT_EQ(RunProgram({"/c"}), 0);
  EXPECT_EQ(headless::Now(), 2010u);
  EXPECT_TRUE(running);
  EXPECT_TRUE(test_run);
  // The setting is already stored while the saver runs, so the save is made by Test itself and not
  // when the saver ends.
  EXPECT_EQ(stored_during, "on");
  EXPECT_TRUE(back);
  EXPECT_EQ(headless::PasswordQuestions(), 0);
  EXPECT_TRUE(SaverFormsCreated);
  EXPECT_EQ(Stored(), "on");  // Cancel lost nothing that Test had stored
  // The dialog stayed the main form: the saver's closing ended nothing.
  EXPECT_NE(main_form, nullptr);
  EXPECT_NE(main_form, static_cast<const Form*>(Form1));
  // Hiding and showing the cursor must balance, or the pointer would stay hidden over the dialog
  // after the test run.
  EXPECT_EQ(headless::CursorCounter(), 0);
}

TEST_F(ConfigRun, SecondTestReusesTheWindowsOfTheFirst) {
  ClickAt(100, kTest);
  EndSaverAt(500);
  const TForm1* first = nullptr;
  // The clock decides the order, not the place in the code: this runs at 400, before the key that
  // ends the saver at 500.
  headless::ScheduleAction(400, [&] { first = Form1; });
  ClickAt(1000, kTest);
  bool again = false;
  // The second saver is up at 1300; the same pointer as before means that the form was kept and
  // shown again.
  headless::ScheduleAction(1300, [&] { again = Form1 == first && Form1->Visible(); });
  EndSaverAt(1500);
  ClickAt(2000, kCancel);
  EXPECT_EQ(RunProgram({"/c"}), 0);
  EXPECT_EQ(headless::Now(), 2010u);
  EXPECT_TRUE(again);
  // Counts the windows themselves, which would show a second one even if the global pointer were
  // unchanged.
  EXPECT_EQ(WindowsCaptioned("Form1"), 1);
  // The dialog, the saver window and the info screen.
  EXPECT_EQ(headless::Windows().size(), 3u);
}

// A Test with the music off opens no player, and lets go of the one that an earlier
// Test with the music on left open (stopped) with its sound output.
TEST_F(ConfigRun, TestWithTheMusicOffClosesThePlayerOfAnEarlierOne) {
  ClickAt(100, kSoundValue);  // on
  ClickAt(200, kTest);
  EndSaverAt(1000);
  ClickAt(1300, kSoundValue);  // off
  ClickAt(1500, kTest);
  std::vector<std::string> during_second;
  // A copy of the commands so far, taken while the second saver runs, as the list may still grow
  // until the end of the run.
  headless::ScheduleAction(1800, [&] { during_second = headless::MciCommands(); });
  EndSaverAt(2000);
  ClickAt(2500, kCancel);
  EXPECT_EQ(RunProgram({"/c"}), 0);
  const std::vector<std::string>& commands = headless::MciCommands();
  // Counts commands that begin with "open "; the single one belongs to the first Test.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const std::string& command) { return command.rfind("open ", 0) == 0; }),
            1);
  // Guards the step back by two from the end below: at least the open, the stop and the close must
  // be there.
  ASSERT_GE(during_second.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(during_second.end() - 2, during_second.end()),
            (std::vector<std::string>{"stop", "close"}));
  // The end of the second saver sent no further command, since its player was already closed.
  EXPECT_EQ(commands, during_second);
}

TEST_F(ConfigRun, FailedSaveOnReadyShowsTheBoxAndTheDialogStays) {
  headless::SetProfileWritesFail(true);
  ClickAt(100, kSoundValue);
  ClickAt(300, kReady);
  // The error box is the topmost window by then, so the key goes to it and not to the dialog.
  KeyAt(600, platform::VK_RETURN);  // to the box
  bool open_after = false;
  // After the box is closed, Label18 must be back at x 204, which shows that the failed action did
  // not leave the label pressed.
  headless::ScheduleAction(800, [&] {
    open_after = configscreen != nullptr && configscreen->Visible() &&
                 configscreen->Label18.Bounds().left == 204 &&
                 !Application::Instance().Terminated();
  });
  ClickAt(1000, kCancel);
  // The failed save does not change the exit code; the run still ends normally through Cancel.
  EXPECT_EQ(RunProgram({"/c"}), 0);
  EXPECT_EQ(headless::Now(), 1010u);
  EXPECT_TRUE(Drew("Unable to write to control.ini."));
  EXPECT_EQ(WindowsCaptioned("Zendrel Saver"), 2);  // the dialog and the box
  EXPECT_TRUE(open_after);
  EXPECT_EQ(Stored(), std::nullopt);
}

TEST_F(ConfigRun, FailedSaveOnTestShowsTheBoxAndStartsNoSaver) {
  headless::SetProfileWritesFail(true);
  ClickAt(100, kTest);
  KeyAt(600, platform::VK_RETURN);
  bool nothing_started = false;
  // The save comes before any part of the saver is started, so its failure must leave no form, no
  // flag set and Label16 back in place.
  headless::ScheduleAction(800, [&] {
    nothing_started = Form1 == nullptr && !TestRun && !SaverFormsCreated &&
                      configscreen->Label16.Bounds().left == 32;
  });
  // Once the file can be written, Test works.
  headless::ScheduleAction(900, [] { headless::SetProfileWritesFail(false); });
  // The same dialog is used again, which shows that the failure left nothing behind that blocks a
  // second try.
  ClickAt(1000, kTest);
  EndSaverAt(1500);
  ClickAt(2000, kCancel);
  EXPECT_EQ(RunProgram({"/c"}), 0);
  EXPECT_EQ(headless::Now(), 2010u);
  EXPECT_TRUE(Drew("Unable to write to control.ini."));
  EXPECT_TRUE(nothing_started);
  EXPECT_EQ(WindowsCaptioned("Form1"), 1);
  // The sound was not toggled here, so "off" is what the second Test wrote; a run with no
  // successful save would leave no entry.
  EXPECT_EQ(Stored(), "off");
}

// The strip is the picture's at the first Random(704) of the run, from wherever the
// generator stands.
TEST_F(ConfigRun, BackdropIsThePictureStripAtTheFirstRandomOffset) {
  for (const std::uint32_t seed : {0u, 0x9E3779B9u, 0xFFFFFFFFu}) {
    // Must come before the seed is set, because it puts RandSeed back to 0.
    SetUp();
    RandSeed = seed;
    // Works out one step of the generator by hand; the unsigned product wraps at 32 bits, as the
    // generator's must.
    std::uint32_t peek = seed * 134775813u + 1u;
    // Scales the 32-bit value to 0 to 703, which needs a 64-bit product. Seed 0 steps to 1 and
    // gives offset 0; seed 0xFFFFFFFF steps to 4160191484 and gives 681.
    const int offset = static_cast<int>((static_cast<std::uint64_t>(peek) * 704u) >> 32);
    Bitmap shown, expected;
    // The window must be read while the dialog is open, so the pixels are copied at 100, before
    // the click on Cancel.
    headless::ScheduleAction(100, [&] {
      const headless::WindowState* window = headless::Window(configscreen->Handle());
      // The copying below relies on this width: it takes rows of 320 pixels, 3 bytes each, with no
      // padding between them.
      ASSERT_EQ(window->width, 320);
      ASSERT_EQ(window->height, 240);
      // Rows 104 to 133 hold no label.
      shown = Bitmap(320, 30);
      expected = Bitmap(320, 30);
      const Bitmap& picture = BackgroundPicture->Image();
      for (int y = 0; y < 30; ++y) {
        // Window row 104 starts at byte 104 * 320 * 3 = 99840.
        std::copy_n(&window->pixels[static_cast<std::size_t>(104 + y) * 320 * 3], 320 * 3,
                    shown.ScanLine(y));
        // Takes the same rows of the picture, starting 3 bytes further right for each pixel of the
        // offset.
        std::copy_n(picture.ScanLine(104 + y) + 3 * offset, 320 * 3, expected.ScanLine(y));
      }
      EXPECT_EQ(RandSeed, peek);  // one draw, nothing else
    });
    ClickAt(200, kCancel);
    EXPECT_EQ(RunProgram({"/c"}), 0);
    // Compared after the run, from the copies, since the dialog and its window contents belong to
    // the run.
    EXPECT_TRUE(test::SamePixels(shown, expected)) << "seed " << seed << ", offset " << offset;
    EXPECT_EQ(configscreen, nullptr);
  }
}

}  // namespace
}  // namespace zendrel
