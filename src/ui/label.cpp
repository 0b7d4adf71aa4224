/*
 * Turns a caption into lines of text and draws them at their places. Painting converts the font,
 * splits the caption at its breaks, wraps the pieces when asked and shifts each line by the
 * alignment. No layout is kept between paints, so the setters just store a value and invalidate
 * the parent form.
 */
#include "ui/label.h"

#include "ui/form.h"

namespace zendrel {

platform::TextFont ToTextFont(const Font& font) {
  return platform::TextFont{font.Name, font.Height, font.Bold, font.Italic,
                            font.Color.r, font.Color.g, font.Color.b};
}

namespace {

// Splits at explicit line breaks; a CR and an LF next to each other make one break.
std::vector<std::string> SplitBreaks(const std::string& text) {
  // Starting with one empty line means empty text still gives one line, and a break at the end
  // gives an empty last one: "a\n" becomes "a" and "".
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      lines.back() += c;
      continue;
    }
    // The second character must differ from the first, so "\r\n" is one break while "\n\n" stays
    // two and keeps its blank line.
    if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) {
      ++i;
    }
    lines.emplace_back();
  }
  return lines;
}

void WrapLine(const std::string& line, const platform::TextFont& font, int width,
              std::vector<std::string>& out) {
  std::string current;
  std::size_t i = 0;
  while (i < line.size()) {
    // The next word with the spaces before it.
    std::size_t end = i;
    while (end < line.size() && line[end] == ' ') ++end;
    while (end < line.size() && line[end] != ' ') ++end;
    const std::string word = line.substr(i, end - i);
    // With characters 10 pixels wide and a width of 50, "ab cde" would take 60, so "ab" goes out
    // and "cde" starts the next line. A word too wide by itself is kept whole.
    if (!current.empty() && platform::TextWidth(font, current + word) > width) {
      out.push_back(current);
      // The spaces at the wrap are dropped; a word of nothing but spaces leaves an empty string.
      current = word.substr(word.find_first_not_of(' ') == std::string::npos
                                ? word.size()
                                : word.find_first_not_of(' '));
    } else {
      current += word;
    }
    i = end;
  }
  // Also reached for an empty line, so blank lines survive wrapping.
  out.push_back(current);
}

}  // namespace

std::vector<std::string> LayOutLines(const std::string& text, const platform::TextFont& font,
                                     int width, bool wrap) {
  std::vector<std::string> lines = SplitBreaks(text);
  if (!wrap) return lines;
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) WrapLine(line, font, width, wrapped);
  return wrapped;
}

Label::Label(Form& parent) : parent_(parent) { parent_.AddLabel(this); }

void Label::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  parent_.Invalidate();
}

void Label::SetFont(const Font& font) {
  font_ = font;
  parent_.Invalidate();
}

void Label::SetFontColor(Rgb color) {
  if (color == font_.Color) return;
  font_.Color = color;
  parent_.Invalidate();
}

void Label::SetBounds(int left, int top, int width, int height) {
  bounds_ = Rect{left, top, left + width, top + height};
  parent_.Invalidate();
}

void Label::SetAlignment(Alignment alignment) {
  alignment_ = alignment;
  parent_.Invalidate();
}

void Label::SetWordWrap(bool wrap) {
  word_wrap_ = wrap;
  parent_.Invalidate();
}

bool Label::Contains(int x, int y) const {
  // The right and bottom edges lie outside: left 10 with width 5 takes x from 10 to 14.
  return x >= bounds_.left && x < bounds_.right && y >= bounds_.top && y < bounds_.bottom;
}

void Label::Paint(platform::WindowHandle window) const {
  const platform::TextFont font = ToTextFont(font_);
  const int line_height = platform::LineHeight(font);
  int y = bounds_.top;
  for (const std::string& line : LayOutLines(caption_, font, bounds_.Width(), word_wrap_)) {
    if (y >= bounds_.bottom) break;
    int x = bounds_.left;
    if (alignment_ != Alignment::taLeftJustify) {
      // A 60 pixel line in a width of 100 leaves 40, moving it by 20 centred or 40 right-aligned.
      // A line wider than the box makes this negative and starts left of it.
      const int free = bounds_.Width() - platform::TextWidth(font, line);
      x += alignment_ == Alignment::taCenter ? free / 2 : free;
    }
    platform::DrawText(window, font, x, y, line);
    y += line_height;
  }
}

}  // namespace zendrel
