#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/bitmap.h"

namespace zendrel {

class Animation;

// Draws the antialiased animation into the preview window that the argument names,
// until that window is hidden or gone. Returns the exit code.
int RunPreview(const std::string& window_argument);

// The window that the argument names: StrToInt's 32 bits, as window ids are unsigned.
// Throws EConvertError when the argument is not an integer.
platform::WindowHandle PreviewWindow(const std::string& window_argument);

// How many times the preview's size the scene is drawn at before it is halved down:
// 4, or 2 or 1 where 4 times the preview would be wider or higher than the screen.
// A preview larger than the screen gets 1, a scene of its own size.
int PreviewSupersampling(int preview_width, int preview_height, platform::ScreenSize screen);

// Starts the animation on a scene of the preview's size times the supersampling on the
// current screen. Returns that factor.
int SetUpPreviewScene(Animation& animation, int preview_width, int preview_height);

// One frame: the scene at the supersampled size with the sprite two steps on, halved
// into work (once for a factor of 2, twice for 4), which ends at the preview's size.
void ComposePreviewFrame(Bitmap& work, int supersampling);

}  // namespace zendrel
