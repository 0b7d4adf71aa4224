#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/bitmap.h"

namespace zendrel {

class Form;

enum class Alignment { taLeftJustify, taCenter, taRightJustify };
enum class MouseButton { mbLeft, mbRight, mbMiddle };

struct Font {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // character height in pixels
  bool Bold = false;
  bool Italic = false;
  Rgb Color{0, 0, 0};
};

// A fixed rectangle of text, drawn without a background. Hit over its whole rectangle.
class Label {
 public:
  explicit Label(Form& parent);
  Label(const Label&) = delete;
  Label& operator=(const Label&) = delete;

  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  void SetFont(const Font& font);
  const Font& GetFont() const { return font_; }
  // Redraws only when the colour changes.
  void SetFontColor(Rgb color);
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, bounds_.top, bounds_.Width(), bounds_.Height()); }
  void SetTop(int top) { SetBounds(bounds_.left, top, bounds_.Width(), bounds_.Height()); }
  const Rect& Bounds() const { return bounds_; }
  void SetAlignment(Alignment alignment);
  void SetWordWrap(bool wrap);

  std::function<void(MouseButton button, int x, int y)> OnMouseDown;
  std::function<void(MouseButton button, int x, int y)> OnMouseUp;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void()> OnClick;

  bool Contains(int x, int y) const;
  void Paint(platform::WindowHandle window) const;

 private:
  Form& parent_;
  std::string caption_;
  Font font_;
  Rect bounds_;
  Alignment alignment_ = Alignment::taLeftJustify;
  bool word_wrap_ = false;
};

platform::TextFont ToTextFont(const Font& font);

// The text's lines as drawn in a box of the given width: explicit breaks (CR LF, LF CR,
// a lone LF or CR) always, and with wrap also before a word that would cross the width.
std::vector<std::string> LayOutLines(const std::string& text, const platform::TextFont& font,
                                     int width, bool wrap);

}  // namespace zendrel
