/*
 * Shows a modal message, through the platform's own box if that reports success and otherwise
 * through a form built here. The text is wrapped and measured first, because the size of the box
 * follows from it. The background, button and icon are then drawn once into a bitmap that the
 * paint handler puts on the window, while labels supply the text and the click area. Mouse and
 * keyboard both close the box by setting the form's ModalResult.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/label.h"

namespace zendrel {

namespace {

constexpr Rgb kFace{212, 208, 200};
constexpr Rgb kHighlight{255, 255, 255};
constexpr Rgb kShadow{128, 128, 128};
constexpr Rgb kFrame{0, 0, 0};
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// The right and bottom edges are not filled, and the rectangle is clipped to the bitmap, so one
// that is partly or wholly outside is allowed. Pixels are three bytes in the order blue, green,
// red.
void Fill(Bitmap& bitmap, const Rect& r, Rgb colour) {
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, bitmap.Height()); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = std::max(r.left, 0); x < std::min(r.right, bitmap.Width()); ++x) {
      row[3 * x] = colour.b;
      row[3 * x + 1] = colour.g;
      row[3 * x + 2] = colour.r;
    }
  }
}

// The default button: a black frame around a raised bevel.
void DrawButton(Bitmap& face, const Rect& r) {
  // The order matters, as each fill covers the inside of the one before. What remains is a one
  // pixel frame, a highlight at the left and top, and a shadow at the right and bottom.
  Fill(face, r, kFrame);
  Fill(face, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kShadow);
  Fill(face, Rect{r.left + 1, r.top + 1, r.right - 2, r.bottom - 2}, kHighlight);
  Fill(face, Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, kFace);
}

// A red disc with a white cross, antialiased by sampling each pixel 4 x 4 times.
void DrawErrorIcon(Bitmap& face, int left, int top) {
  // A radius of 15 around 16 leaves a pixel free on each side of the disc.
  const double centre = kIconSize / 2.0, radius = kIconSize / 2.0 - 1;
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      double disc = 0, cross = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4 - centre, py = y + (sy + 0.5) / 4 - centre;
          if (px * px + py * py > radius * radius) continue;
          disc += 1.0 / 16;
          // The two absolute values are nearly equal close to either diagonal, so one test gives
          // both arms of the cross; the half-radius limit ends them inside the disc.
          const bool on_cross = std::abs(std::abs(px) - std::abs(py)) < 2.2 &&
                                std::abs(px) < radius * 0.5 && std::abs(py) < radius * 0.5;
          if (on_cross) cross += 1.0 / 16;
        }
      }
      // Unlike Fill, this does not clip: the icon must lie wholly within the bitmap. The minimum
      // sizes chosen in MessageBox see to that.
      std::uint8_t* p = face.ScanLine(top + y) + 3 * (left + x);
      const double red[3] = {30, 30, 210};  // blue, green, red
      for (int c = 0; c < 3; ++c) {
        // Both values are shares of the 16 samples, and the cross is part of the disc. With disc 1
        // and cross 0.25, blue is 30 * 0.75 + 255 * 0.25 = 86.25, stored as 86; where disc is
        // below 1, the background fills the rest.
        const double inside = red[c] * (disc - cross) + 255 * cross;
        p[c] = static_cast<std::uint8_t>(std::lround(p[c] * (1 - disc) + inside));
      }
    }
  }
}

}  // namespace

void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
  if (platform::ShowNativeMessageBox(text, caption, icon == MessageIcon::kError)) return;
  Form box(BorderStyle::bsSingle);
  box.SetCaption(caption);

  Font font;  // the dialog font
  const platform::TextFont text_font = ToTextFont(font);
  const platform::ScreenSize screen = platform::GetScreenSize();
  const bool has_icon = icon != MessageIcon::kNone;
  const int text_left = has_icon ? 2 * kMargin + kIconSize : kMargin;
  // As Windows' boxes do, the text wraps to about three fifths of the screen's width; a
  // word longer than that is cut at the screen's edge rather than widen the box past it.
  const int wrap_width = std::max(screen.width * 3 / 5 - text_left - kMargin, 1);
  const std::vector<std::string> lines = LayOutLines(text, text_font, wrap_width, true);
  int text_width = 0;
  std::string laid_out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text_width = std::max(text_width, platform::TextWidth(text_font, lines[i]));
    // The wrapped lines are joined with line breaks, so the label, whose own wrapping is off,
    // draws exactly the lines measured here.
    laid_out += (i == 0 ? "" : "\n") + lines[i];
  }
  const int text_height = static_cast<int>(lines.size()) * platform::LineHeight(text_font);
  const int body_height = std::max(text_height, has_icon ? kIconSize : 0);
  // Text 100 wide without an icon needs 124 and the button 99, so the minimum of 160 wins. The
  // minimum also holds against a narrower screen.
  const int width = std::min(
      std::max({text_left + text_width + kMargin, kButtonWidth + 2 * kMargin, 160}),
      std::max(screen.width, 160));
  const int height = kMargin + body_height + kMargin + kButtonHeight + kMargin;

  box.SetBounds((screen.width - width) / 2, (screen.height - height) / 2, width, height);

  Bitmap face(width, height);
  Fill(face, Rect{0, 0, width, height}, kFace);
  const Rect button{(width - kButtonWidth) / 2, height - kMargin - kButtonHeight,
                    (width + kButtonWidth) / 2, height - kMargin};
  DrawButton(face, button);
  if (has_icon) DrawErrorIcon(face, kMargin, kMargin);

  Label message(box);
  message.SetFont(font);
  // Text shorter than the icon is centred beside it: 13 high in a body of 32 starts 9 below the
  // margin.
  message.SetBounds(text_left, kMargin + (body_height - text_height) / 2, text_width + 1,
                    text_height);
  message.SetCaption(laid_out);
  Label ok(box);
  ok.SetFont(font);
  const int line = platform::LineHeight(text_font);
  ok.SetBounds(button.left, button.top + (kButtonHeight - line) / 2, kButtonWidth, line);
  ok.SetAlignment(Alignment::taCenter);
  ok.SetCaption("OK");

  // The whole button takes the click, not just its text.
  Label button_area(box);
  button_area.SetBounds(button.left, button.top, kButtonWidth, kButtonHeight);

  const auto close = [&box] { box.ModalResult = mrOk; };
  button_area.OnClick = close;
  box.OnKeyDown = [&](std::uintptr_t key) {
    if (key == platform::VK_RETURN || key == platform::VK_SPACE || key == platform::VK_ESCAPE) {
      close();
    }
  };
  box.OnPaint = [&] { box.Draw(0, 0, face); };
  // The handlers refer to local variables, which stay alive because this call returns only once
  // the box has closed.
  box.ShowModal();
}

void ShowMessage(const std::string& text) {
  MessageBox(text, Application::Instance().Title, MessageIcon::kNone);
}

}  // namespace zendrel
