#pragma once

#include <string>

namespace zendrel {

enum class MessageIcon { kNone, kError };

// A modal box with the text, the icon where there is one, and an OK button; Enter,
// Space and Escape close it too. Returns when it has closed.
void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon);

// A message box captioned with the application's title, without an icon.
void ShowMessage(const std::string& text);

}  // namespace zendrel
