// The info screen on the in-memory platform: its layout, hover rules, backdrop and emblem,
// and how its modal run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_look.h"
#include "dialogs/info_screen.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "scene/assets.h"
#include "scene/bmp_decoder.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

using platform::Message;

// Runs the info screen against a scene built for a 1024 x 768 screen. Platform and application are
// reset before the scene is built, and the application is reset again before the scene is freed.
// Tests either dispatch messages straight to a form or schedule them for a modal run to pick up.
class InfoScreen : public test::SceneTest {
 protected:
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
    SetUpSceneAt(1024, 768);
  }
  void TearDown() override {
    Application::Instance().Reset();
    SceneTest::TearDown();
  }

  // Dispatch hands the message to the form at once, without a message loop, so the label colours
  // can be read right after the call.
  static void MoveTo(Tinfoscreen& form, int x, int y) {
    form.Dispatch(Message{form.Handle(), platform::WM_MOUSEMOVE, 0, platform::MakePointParam(x, y)});
  }
  // Window 0 names no particular window; the form under test is the one expected to receive the
  // message when its time comes.
  static void At(std::uint64_t ms, std::uint32_t message) {
    headless::Schedule(ms, Message{0, message, 0, 0});
  }
};

TEST_F(InfoScreen, WindowAndLabelsAreAsDesigned) {
  Tinfoscreen form;
  const headless::WindowState* window = headless::Window(form.Handle());
  EXPECT_EQ(window->setup.style, platform::WindowStyle::kDialog);
  EXPECT_EQ(window->setup.caption, "Zendrel Saver");
  EXPECT_EQ(window->setup.bounds.left, 318);
  EXPECT_EQ(window->setup.bounds.top, 182);
  EXPECT_EQ(window->width, 320);
  EXPECT_EQ(window->height, 400);
  // Constructing the form already creates its window, with size and caption, but only Show() or
  // ShowModal() makes it visible.
  EXPECT_FALSE(form.Visible());

  // Labels come in pairs, a face followed by its shadow. The shadow lies 6 pixels right and down
  // of the face, but only 1 pixel for the about text: Label1 at (40, 8) has Label2 at (46, 14),
  // Label5 at (16, 48) has Label6 at (17, 49). Moving a face means moving its shadow too. Bold is
  // common to the whole table and is checked in the loop instead.
  const struct {
    const Label& label;
    const char* name;
    int left, top, width, height;
    const char* face;
    int font_height;
    bool italic;
    Rgb colour;
  } cases[] = {
      {form.Label1, "Label1", 40, 8, 240, 31, "Arial", 28, true, FaceColor},
      {form.Label2, "Label2", 46, 14, 240, 31, "Arial", 28, true, ShadowColor},
      {form.Label3, "Label3", 120, 366, 80, 24, "Arial", 21, true, FaceColor},
      {form.Label4, "Label4", 126, 372, 80, 24, "Arial", 21, true, ShadowColor},
      {form.Label5, "Label5", 16, 48, 288, 288, "MS Sans Serif", 11, false, FaceColor},
      {form.Label6, "Label6", 17, 49, 288, 288, "MS Sans Serif", 11, false, ShadowColor},
      {form.Label7, "Label7", 216, 342, 96, 16, "Arial", 16, true, FaceColor},
      {form.Label8, "Label8", 222, 348, 96, 16, "Arial", 16, true, ShadowColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect& r = c.label.Bounds();
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.Width(), c.width);
    EXPECT_EQ(r.Height(), c.height);
    EXPECT_EQ(c.label.GetFont().Name, c.face);
    EXPECT_EQ(c.label.GetFont().Height, c.font_height);
    EXPECT_TRUE(c.label.GetFont().Bold);
    EXPECT_EQ(c.label.GetFont().Italic, c.italic);
    EXPECT_EQ(c.label.GetFont().Color, c.colour);
  }
  EXPECT_EQ(form.Label1.Caption(), "Zendrel Saver");
  EXPECT_EQ(form.Label2.Caption(), "Zendrel Saver");
  EXPECT_EQ(form.Label3.Caption(), "OK");
  EXPECT_EQ(form.Label4.Caption(), "OK");
  EXPECT_EQ(form.Label5.Caption(), AboutText);
  EXPECT_EQ(form.Label6.Caption(), AboutText);
  EXPECT_EQ(form.Label7.Caption(), "Go There >");
  EXPECT_EQ(form.Label8.Caption(), "Go There >");
}

// The paint draws the backdrop, then the labels bottom first; the single-line labels are
// centred, the about text left-aligned and wrapped inside its rectangle. (The one-line
// labels' cells reach below their rectangles; their captions have no descenders.)
TEST_F(InfoScreen, PaintDrawsTheBackdropThenTheLabelsInStackingOrder) {
  Tinfoscreen form;
  form.Show();
  const auto& draws = headless::TextDraws();
  // Show() may already have logged text, so only entries from this index on belong to the paint
  // below.
  const std::size_t before = draws.size();
  form.Dispatch(Message{form.Handle(), platform::WM_PAINT, 0, 0});

  const headless::WindowState* window = headless::Window(form.Handle());
  const Bitmap& backdrop = *form.Backdrop();
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The window's pixels are packed rows of 320, each pixel stored blue, green, red. Text is
      // found in the TextDraws log and not in these pixels, which is why even the places under the
      // labels must equal the backdrop.
      const std::uint8_t* p = &window->pixels[(static_cast<std::size_t>(y) * 320 + x) * 3];
      ASSERT_EQ((Rgb{p[2], p[1], p[0]}), backdrop.Pixel(x, y)) << x << ", " << y;
    }
  }

  const std::vector<const Label*> labels = {&form.Label1, &form.Label2, &form.Label3,
                                            &form.Label4, &form.Label5, &form.Label6,
                                            &form.Label7, &form.Label8};
  std::vector<std::string> order;
  for (std::size_t i = before; i < draws.size(); ++i) {
    const headless::TextDraw& draw = draws[i];
    const Label* owner = nullptr;
    for (std::size_t k = 0; k < labels.size(); ++k) {
      const Font& font = labels[k]->GetFont();
      // The log does not say which label a text came from, so it is found by position, font height
      // and colour. Position alone is not enough: the point (46, 14) lies in both Label1 and
      // Label2, which also share the height 28, and only the colour separates them.
      if (labels[k]->Contains(draw.x, draw.y) && font.Height == draw.font.pixel_height &&
          font.Color == Rgb{draw.font.red, draw.font.green, draw.font.blue}) {
        owner = labels[k];
        const std::string name = "Label" + std::to_string(k + 1);
        // The lines of a wrapped label follow each other and collapse into one name. A label
        // painted in two separate stretches would be listed twice and fail the order check.
        if (order.empty() || order.back() != name) order.push_back(name);
      }
    }
    ASSERT_NE(owner, nullptr) << draw.text;
    const Rect& r = owner->Bounds();
    const int width = platform::TextWidth(draw.font, draw.text);
    EXPECT_LE(draw.x - r.left + width, r.Width()) << draw.text;
    if (owner == &form.Label5 || owner == &form.Label6) {
      EXPECT_EQ(draw.x, r.left) << draw.text;
      EXPECT_LE(draw.y - r.top + platform::LineHeight(draw.font), r.Height()) << draw.text;
    } else {
      // The spare width is halved with integer division, so an odd pixel goes to the right: a
      // 21-pixel text in the 80 of Label3 starts 29 from its left edge.
      EXPECT_EQ(draw.x, r.left + (r.Width() - width) / 2) << draw.text;
    }
  }
  // Bottom to top. Each face comes after its own shadow, so it covers the part where the two
  // overlap.
  EXPECT_EQ(order, (std::vector<std::string>{"Label6", "Label2", "Label1", "Label4", "Label3",
                                             "Label5", "Label8", "Label7"}));
}

// Over "OK" (120..199 x 366..389) and "Go There >" (216..311 x 342..357), over the strips
// of their shadows that the buttons leave uncovered, over the texts and the free area.
TEST_F(InfoScreen, HoverRules) {
  // The colours are those after the last move. Entering one button clears the other, and so do the
  // free area and the shadows of both buttons: (203, 385) is past the right edge of "OK" at 199
  // but inside Label4, which ends at 205. The title, its shadow and the about text leave the
  // highlight as it was, so a button can stay lit after the mouse has left it.
  const struct {
    const char* what;
    std::vector<platform::Point> moves;
    Rgb ok, go_there;
  } cases[] = {
      {"nothing yet", {}, FaceColor, FaceColor},
      {"OK", {{160, 378}}, HoverColor, FaceColor},
      {"Go There", {{260, 350}}, FaceColor, HoverColor},
      {"OK, then Go There", {{160, 378}, {260, 350}}, FaceColor, HoverColor},
      {"OK, then its shadow", {{160, 378}, {203, 385}}, FaceColor, FaceColor},
      {"OK, then the shadow of Go There", {{160, 378}, {315, 355}}, FaceColor, FaceColor},
      {"Go There, then its shadow", {{260, 350}, {260, 361}}, FaceColor, FaceColor},
      {"Go There, then the about text", {{260, 350}, {100, 200}}, FaceColor, HoverColor},
      {"OK, then the title", {{160, 378}, {160, 20}}, HoverColor, FaceColor},
      {"OK, then the title's shadow", {{160, 378}, {283, 42}}, HoverColor, FaceColor},
      {"OK, then the free area", {{160, 378}, {5, 395}}, FaceColor, FaceColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new form for each case, so that no highlight carries over from the case before.
    Tinfoscreen form;
    for (const platform::Point& p : c.moves) MoveTo(form, p.x, p.y);
    EXPECT_EQ(form.Label3.GetFont().Color, c.ok);
    EXPECT_EQ(form.Label7.GetFont().Color, c.go_there);
    for (const Label* shadow : {&form.Label2, &form.Label4, &form.Label6, &form.Label8}) {
      EXPECT_EQ(shadow->GetFont().Color, ShadowColor);
    }
    EXPECT_EQ(form.Label1.GetFont().Color, FaceColor);
    EXPECT_EQ(form.Label5.GetFont().Color, FaceColor);
  }
}

// Breaks only at LF followed by CR, in that order; any other CR or LF stays in its line, where the
// caller can find it. Two breaks in a row give an empty line between them, and an empty text gives
// one empty line. At the last character compare() looks at just that one, so a final lone LF is no
// break.
std::vector<std::string> SplitLfCr(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\n\r") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

TEST_F(InfoScreen, AboutTextHasElevenLinesBrokenByLfCrAndFitsItsLabel) {
  EXPECT_GE(AboutText.size(), 650u);
  EXPECT_LE(AboutText.size(), 700u);
  const std::vector<std::string> lines = SplitLfCr(AboutText);
  ASSERT_EQ(lines.size(), 11u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Zero-based, so these are the second, fifth and ninth lines; the failure text counts from 1.
    const bool blank = i == 1 || i == 4 || i == 8;
    EXPECT_EQ(lines[i].empty(), blank) << "line " << i + 1;
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
  }
  EXPECT_NE(lines[0].find("beta"), std::string::npos);
  EXPECT_NE(lines[0].find("Zendrel Saver"), std::string::npos);
  EXPECT_EQ(lines[7], WebPageAddress);
  EXPECT_NE(lines[9].find("Zendrel Saver"), std::string::npos);
  // The last line is the address or its beginning without the scheme, so it has to change together
  // with WebPageAddress.
  EXPECT_NE(std::string(WebPageAddress).find("://" + lines[10]), std::string::npos);

  // The same face, height and weight that the layout test expects of Label5; 288 is both the width
  // and the height of that label.
  Font font;
  font.Name = "MS Sans Serif";
  font.Height = 11;
  font.Bold = true;
  const platform::TextFont text_font = ToTextFont(font);
  const std::vector<std::string> wrapped = LayOutLines(AboutText, text_font, 288, true);
  EXPECT_LE(static_cast<int>(wrapped.size()) * platform::LineHeight(text_font), 288);
  for (const std::string& line : wrapped) {
    EXPECT_LE(platform::TextWidth(text_font, line), 288) << line;
  }
}

// The three kinds of emblem pixel over one backdrop colour; nothing outside the emblem's
// place changes.
TEST_F(InfoScreen, EmblemBlendWeighsByTheEmblemsGreen) {
  const Rgb below{10, 20, 30};
  // Green is the weight w of the backdrop: result = (emblem * (255 - w) + backdrop * w) / 255,
  // rounded down. Green 255 keeps the backdrop and green 0 replaces it. In the last case w is 100,
  // so red is (200 * 155 + 10 * 100) / 255 = 125, green 17500 / 255 = 68 and blue 10750 / 255 =
  // 42.
  const struct {
    Rgb emblem, result;
  } cases[] = {
      {{255, 255, 255}, below},
      {{180, 0, 0}, {180, 0, 0}},
      {{200, 100, 50}, {125, 68, 42}},
  };
  for (const auto& c : cases) {
    Bitmap backdrop = test::Filled(320, 400, below);
    const Bitmap emblem = test::Filled(180, 88, c.emblem);
    BlendEmblem(backdrop, emblem, 70, 292);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The emblem is 180 x 88, so its place ends before column 70 + 180 = 250 and row 292 + 88
        // = 380.
        const bool inside = x >= 70 && x < 250 && y >= 292 && y < 380;
        ASSERT_EQ(backdrop.Pixel(x, y), inside ? c.result : below)
            << int(c.emblem.g) << " at " << x << ", " << y;
      }
    }
    EXPECT_EQ(emblem.Pixel(0, 0), c.emblem);
  }
}

TEST_F(InfoScreen, EmblemThatDoesNotFitIsRefusedAndChangesNothing) {
  const Rgb below{10, 20, 30};
  const Bitmap emblem = test::Filled(180, 88, Rgb{0, 0, 0});
  // Each position is one pixel too far, on the right, bottom, left and top: 141 + 180 = 321
  // against a width of 320, and 313 + 88 = 401 against 400. The comparison below also requires the
  // refusal to come before the first pixel is written.
  for (const platform::Point at : {platform::Point{141, 0}, {0, 313}, {-1, 0}, {0, -1}}) {
    Bitmap backdrop = test::Filled(320, 400, below);
    EXPECT_THROW(BlendEmblem(backdrop, emblem, at.x, at.y), Exception);
    EXPECT_TRUE(test::SamePixels(backdrop, test::Filled(320, 400, below)));
  }
  // The position fits here; it is the 8-bit format of the backdrop that must be refused.
  Bitmap indexed(320, 400, PixelFormat::pf8bit);
  EXPECT_THROW(BlendEmblem(indexed, emblem, 70, 292), Exception);
}

// The backdrop of a showing: the picture's strip at the offset that the showing drew, with
// the emblem blended into it once, by the formula written out plainly.
Bitmap ExpectedBackdrop(int offset) {
  const Bitmap& picture = BackgroundPicture->Image();
  Bitmap emblem = DecodeBmp(EmblemData, EmblemDataSize);
  Bitmap expected(320, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The largest offset from Random(704) is 703, so the last column read is 703 + 319 = 1022,
      // inside the 1024 of the picture.
      Rgb d = picture.Pixel(x + offset, y);
      if (x >= 70 && x < 250 && y >= 292 && y < 380) {
        const Rgb e = emblem.Pixel(x - 70, y - 292);
        const int w = e.g;
        d = Rgb{static_cast<std::uint8_t>((e.r * (255 - w) + d.r * w) / 255),
                static_cast<std::uint8_t>((e.g * (255 - w) + d.g * w) / 255),
                static_cast<std::uint8_t>((e.b * (255 - w) + d.b * w) / 255)};
      }
      std::uint8_t* p = expected.ScanLine(y) + 3 * x;
      p[0] = d.b;
      p[1] = d.g;
      p[2] = d.r;
    }
  }
  return expected;
}

TEST_F(InfoScreen, EachShowingDrawsOnceAndHoldsTheEmblemOnce) {
  Tinfoscreen form;
  EXPECT_EQ(form.Backdrop(), nullptr);
  // The second showing would reveal a backdrop kept from the first, whose emblem would then be
  // blended in twice.
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    // Predicts the offset by making the form's draw ahead of it, then puts the seed back so that
    // Show() draws the same number. 704 is the picture's width of 1024 less the form's 320.
    const std::uint32_t seed = RandSeed;
    const int offset = Random(704);
    RandSeed = seed;
    form.Show();
    // The generator's step, modulo 2^32. From seed 0 one draw leaves 1, while two would leave
    // 134775814.
    EXPECT_EQ(RandSeed, seed * 134775813u + 1u);  // one draw, no more
    ASSERT_NE(form.Backdrop(), nullptr);
    EXPECT_TRUE(test::SamePixels(*form.Backdrop(), ExpectedBackdrop(offset)));
    form.Close();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Backdrop(), nullptr);
  }
}

TEST_F(InfoScreen, OkEndsTheModalRunWithOkAndTheCloseBoxWithCancel) {
  const struct {
    const char* what;
    std::uint32_t message;
    int result;
  } cases[] = {{"OK", platform::WM_LBUTTONDOWN, mrOk}, {"close box", platform::WM_CLOSE, mrCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs the clock back at its start, since the events are set for 500 and Now() is
    // compared below. The reset has to come before the form creates its window.
    headless::Reset();
    Tinfoscreen form;
    if (c.message == platform::WM_CLOSE) {
      At(500, platform::WM_CLOSE);
    } else {
      test::ScheduleClick(500, test::kInfoOkX, test::kInfoOkY);
    }
    EXPECT_EQ(form.ShowModal(), c.result);
    // The click ends the run at 510, the time of its release, and not at the press; the close
    // message acts at once, at 500.
    EXPECT_EQ(headless::Now(), c.message == platform::WM_CLOSE ? 500u : 510u);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(headless::Window(form.Handle())->visible);
    EXPECT_EQ(form.Backdrop(), nullptr);
    EXPECT_TRUE(headless::ShellOpens().empty());
  }
}

TEST_F(InfoScreen, GoThereOpensThePageAndStaysOpen) {
  Tinfoscreen form;
  bool open_after_click = false;
  test::ScheduleClick(500, 260, 350);
  // Runs inside ShowModal(), after the release at 510 and before the next click at 700. It looks
  // at the backdrop as well, because closing the form drops it.
  headless::ScheduleAction(600, [&] { open_after_click = form.Visible() && form.Backdrop(); });
  // Clicks on the texts and the free area do nothing either.
  test::ScheduleClick(700, 100, 200);
  test::ScheduleClick(800, 160, 20);
  test::ScheduleClick(900, 5, 395);
  test::ScheduleClick(1000, test::kInfoOkX, test::kInfoOkY);
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(open_after_click);
  // Only the last click may end the run: had the one on the about text closed the form, the clock
  // would have stopped by 710.
  EXPECT_EQ(headless::Now(), 1010u);
  EXPECT_EQ(headless::ShellOpens(), (std::vector<std::string>{WebPageAddress}));
}

}  // namespace
}  // namespace zendrel
