/*
 * Declares the driver's table and the window, painting, text and cursor operations that fill most
 * of it. Windows are named by handle, and the painting calls look the handle up afresh each time,
 * so one that no longer names a window draws nothing.
 */
#pragma once

#include <string>
#include <string_view>

#include "platform/display_driver.h"
#include "platform/platform.h"

// The Wayland display driver: its table, and the operations in it that its files make.
namespace zendrel::wayland {

const platform::DisplayDriver& Driver();

platform::WindowHandle CreateWindow(const platform::WindowSetup& setup);
void DestroyWindow(platform::WindowHandle window);
void SetWindowBounds(platform::WindowHandle window, const platform::Box& bounds);
void SetWindowCaption(platform::WindowHandle window, const std::string& caption);
void SetWindowVisible(platform::WindowHandle window, bool visible);
void InvalidateWindow(platform::WindowHandle window);
void SetWindowEnabled(platform::WindowHandle window, bool enabled);
bool WindowExists(platform::WindowHandle window);
bool IsWindowVisible(platform::WindowHandle window);
bool GetWindowRect(platform::WindowHandle window, platform::Box& box);

void BeginPaint(platform::WindowHandle window);
void EndPaint(platform::WindowHandle window);
void DrawBitmap(platform::WindowHandle window, int x, int y, const platform::PixelRows& rows);
// The pixels lie in the window's own drawing buffer, and nothing is shown until ShowLentPixels or
// EndPaint ends the loan. A rectangle that does not fit the buffer whole gets an empty result.
platform::LentPixels LendPixels(platform::WindowHandle window, int x, int y, int width,
                                int height);
void ShowLentPixels(platform::WindowHandle window);
void DrawText(platform::WindowHandle window, const platform::TextFont& font, int x, int y,
              std::string_view line);
int TextWidth(const platform::TextFont& font, std::string_view line);
int LineHeight(const platform::TextFont& font);

// The argument is not used: the counter is read from the platform when the cursor is set.
void ApplyCursor(int counter);
platform::Point GetCursorPos();

}  // namespace zendrel::wayland
