/*
 * Gives the dialogs their common look and behaviour: shadowed labels, a random strip of the
 * background picture, hover colours, the press effect and the web page. A dialog gives
 * ConnectMouseMoveSources its labels and a callback, which can pass the label under the mouse, or
 * null, on to HoverUpdate. Nothing here remembers a hover or a press: that state is in the labels'
 * own colours and bounds.
 */
#include "dialogs/dialog_look.h"

#include "platform/platform.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/canvas.h"

namespace zendrel {

const char* const WebPageAddress = ZENDREL_WEB_PAGE_ADDRESS;

namespace {

void Place(Label& label, const Font& font, int left, int top, int width, int height,
           Alignment alignment, bool wrap) {
  label.SetFont(font);
  label.SetBounds(left, top, width, height);
  label.SetAlignment(alignment);
  label.SetWordWrap(wrap);
}

}  // namespace

Font FontOf(const char* name, int height, bool bold, bool italic) {
  Font font;
  font.Name = name;
  font.Height = height;
  font.Bold = bold;
  font.Italic = italic;
  return font;
}

LabelPair::LabelPair(Form& parent, const Font& font, int front_left, int front_top, int width,
                     int height, int d, Alignment alignment, bool wrap)
    : Shadow(parent), Front(parent) {
  Place(Shadow, font, front_left + d, front_top + d, width, height, alignment, wrap);
  Place(Front, font, front_left, front_top, width, height, alignment, wrap);
  Shadow.SetFontColor(ShadowColor);
  Front.SetFontColor(FaceColor);
}

void LabelPair::SetCaption(const std::string& caption) {
  Front.SetCaption(caption);
  Shadow.SetCaption(caption);
}

void DrawRandomCrop(Bitmap& backdrop) {
  const Bitmap& picture = BackgroundPicture->Image();
  // The offset is the picture column that lands on the backdrop's left edge: with 100, column 100
  // is drawn at 0. The backdrop must have its size and BackgroundPicture must be loaded before
  // this.
  const int offset = Random(picture.Width() - backdrop.Width());
  Draw(backdrop, -offset, 0, picture);
}

void HoverUpdate(const std::vector<Label*>& hover_list, const Label* sender) {
  for (Label* label : hover_list) label->SetFontColor(label == sender ? HoverColor : FaceColor);
}

void ConnectMouseMoveSources(Form& form, const std::vector<Label*>& sources,
                             const std::function<void(const Label*)>& update) {
  // Each handler holds its own copy of update, so the caller's function object need not outlive
  // this call; the source labels must stay alive.
  form.OnMouseMove = [update](int, int) { update(nullptr); };
  for (Label* source : sources) {
    source->OnMouseMove = [update, source](int, int) { update(source); };
  }
}

void PressLabel(Label& label) {
  label.SetTop(label.Bounds().top + 1);
  label.SetLeft(label.Bounds().left + 1);
}

// Moves back from the current position, not to a stored one, so each call must follow one
// PressLabel or the label drifts by a pixel.
void ReleaseLabel(Label& label) {
  label.SetTop(label.Bounds().top - 1);
  label.SetLeft(label.Bounds().left - 1);
}

void OpenWebPage() {
  const Form* main_form = Application::Instance().MainForm();
  platform::ShellOpen(main_form != nullptr ? main_form->Handle() : 0, WebPageAddress);
}

}  // namespace zendrel
