#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/label.h"

// The look and the mechanisms that the configuration dialog and the info screen share.
namespace zendrel {

constexpr Rgb FaceColor{255, 224, 0};
constexpr Rgb ShadowColor{96, 128, 160};
constexpr Rgb HoverColor{255, 128, 0};

// The maker's web page, which both dialogs open.
extern const char* const WebPageAddress;

// A label font of the dialogs; the dialogs give it its colour.
Font FontOf(const char* name, int height, bool bold, bool italic);

// A front label and its shadow, d pixels down and to the right, below it in the
// stacking order: the shadow is made first.
struct LabelPair {
  LabelPair(Form& parent, const Font& font, int front_left, int front_top, int width, int height,
            int d, Alignment alignment, bool wrap);
  Label Shadow;
  Label Front;
  // Both captions change together.
  void SetCaption(const std::string& caption);
};

// Fills the backdrop with the picture's strip at a random offset: one Random call.
void DrawRandomCrop(Bitmap& backdrop);

// The hover update for a mouse move that sender received: the hover list's labels turn
// HoverColor where they are the sender, FaceColor elsewhere. Sender may be null (the
// dialog's own client area).
void HoverUpdate(const std::vector<Label*>& hover_list, const Label* sender);

// Calls update for every mouse move over the form's own client area (with null) and over
// each of the source labels (with that label): a dialog's mouse-move sources.
void ConnectMouseMoveSources(Form& form, const std::vector<Label*>& sources,
                             const std::function<void(const Label*)>& update);

// A label of the press list moves one pixel down and right while pressed.
void PressLabel(Label& label);
void ReleaseLabel(Label& label);

// Opens WebPageAddress in the default browser, owned by the main window; nothing is
// reported when none opens.
void OpenWebPage();

}  // namespace zendrel
