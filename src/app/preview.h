#pragma once

#include <string>

#include "ui/bitmap.h"

namespace zendrel {

// Draws the antialiased animation into the preview window that the argument names,
// until that window is hidden or gone. Returns the exit code.
int RunPreview(const std::string& window_argument);

// Refits the scene to four times a preview rectangle of PreviewWidth x PreviewHeight
// and starts the sprite.
void SetUpPreviewScene(int preview_width, int preview_height);

// One frame: the scene at four times the preview size with the sprite two steps on,
// halved twice into work, which ends at the preview's size.
void ComposePreviewFrame(Bitmap& work);

}  // namespace zendrel
