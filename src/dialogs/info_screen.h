#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_look.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/label.h"

namespace zendrel {

// The about window that one saver run in three ends with.
class Tinfoscreen : public Form {
 public:
  Tinfoscreen();

  void FormCreate();
  void FormShow();
  void FormPaint();
  void FormClose(CloseAction& action);
  void FormMouseMove(const Label* sender);
  void Label3Click();
  void Label7Click();

  // Each front label over its shadow; the form's stacking order is set apart from the
  // order of making.
  LabelPair TitlePair;
  LabelPair AboutPair;
  LabelPair GoTherePair;
  LabelPair OkPair;

  Label& Label1 = TitlePair.Front;
  Label& Label2 = TitlePair.Shadow;
  Label& Label3 = OkPair.Front;
  Label& Label4 = OkPair.Shadow;
  Label& Label5 = AboutPair.Front;
  Label& Label6 = AboutPair.Shadow;
  Label& Label7 = GoTherePair.Front;
  Label& Label8 = GoTherePair.Shadow;

  // Null while the window is not shown.
  const Bitmap* Backdrop() const { return DialogBackdrop.get(); }

 private:
  std::vector<Label*> hover_list_;
  std::unique_ptr<Bitmap> DialogBackdrop;
};

extern Tinfoscreen* infoscreen;

// The about text: eleven lines, each break an LF followed by a CR.
extern const std::string AboutText;

// Blends the emblem into the backdrop with its top-left corner at (left, top): the
// emblem's green is the weight of the backdrop's own colour. Both 24-bit; the emblem
// must lie inside the backdrop.
void BlendEmblem(Bitmap& backdrop, const Bitmap& emblem, int left, int top);

}  // namespace zendrel
