#pragma once

#include <string>

#include "dialogs/dialog_look.h"
#include "ui/bitmap.h"
#include "ui/form.h"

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

  // The labels, made in stacking order, bottom first.
  LabelPair AboutPair;  // Label5 over Label6
  LabelPair TitlePair;  // Label1 over Label2
  LabelPair OkPair;     // Label3 over Label4
  LabelPair GoTherePair;  // Label7 over Label8

 private:
  Bitmap DialogBackdrop;
};

extern Tinfoscreen* infoscreen;

// The about text: eleven lines, each break an LF followed by a CR.
extern const std::string AboutText;

// Blends the emblem into the backdrop with its top-left corner at (left, top): the
// emblem's green is the weight of the backdrop's own colour.
void BlendEmblem(Bitmap& backdrop, const Bitmap& emblem, int left, int top);

}  // namespace zendrel
