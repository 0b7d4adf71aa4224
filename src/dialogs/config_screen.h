#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_look.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/label.h"

namespace zendrel {

// The configuration dialog: the sound setting, a test run of the saver, the web page.
class Tconfigscreen : public Form {
 public:
  Tconfigscreen();

  void FormCreate();
  void FormShow();
  void FormPaint();
  void FormClose(CloseAction& action);
  // Sender is null for the dialog's own client area.
  void Label8MouseMove(const Label* sender);
  void Label16MouseDown(Label& sender);
  void Label16MouseUp(Label& sender);
  void Label28Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

  LabelPair TitlePair;         // Label1 over Label2
  LabelPair CreditPair;        // Label7 over Label3
  LabelPair AddressPair;       // Label6 over Label4
  LabelPair VisitPair;         // Label8 over Label12
  LabelPair SoundCaptionPair;  // Label30 over Label29
  LabelPair SoundValuePair;    // Label28 over Label27
  LabelPair TestPair;          // Label16 over Label19
  LabelPair CancelPair;        // Label17 over Label20
  LabelPair ReadyPair;         // Label18 over Label21

  // The labels under their designed names.
  Label& Label1 = TitlePair.Front;
  Label& Label2 = TitlePair.Shadow;
  Label& Label7 = CreditPair.Front;
  Label& Label3 = CreditPair.Shadow;
  Label& Label6 = AddressPair.Front;
  Label& Label4 = AddressPair.Shadow;
  Label& Label8 = VisitPair.Front;
  Label& Label12 = VisitPair.Shadow;
  Label& Label30 = SoundCaptionPair.Front;
  Label& Label29 = SoundCaptionPair.Shadow;
  Label& Label28 = SoundValuePair.Front;
  Label& Label27 = SoundValuePair.Shadow;
  Label& Label16 = TestPair.Front;
  Label& Label19 = TestPair.Shadow;
  Label& Label17 = CancelPair.Front;
  Label& Label20 = CancelPair.Shadow;
  Label& Label18 = ReadyPair.Front;
  Label& Label21 = ReadyPair.Shadow;

  // Null before the dialog is created and after it has closed.
  const Bitmap* Backdrop() const { return DialogBackdrop.get(); }

 private:
  void ShowSoundValue();

  std::vector<Label*> hover_list_;
  std::unique_ptr<Bitmap> DialogBackdrop;
};

extern Tconfigscreen* configscreen;
// Set when the first Test has created the saver window and the info screen.
extern bool SaverFormsCreated;

// The web address as the dialog shows it: the page's address without its scheme and
// without a closing slash.
std::string AddressCaption(const std::string& address);

}  // namespace zendrel
