/*
 * Runs the configuration dialog through label clicks and form events. The constructor builds the
 * labels, binds the handlers and ends with FormCreate, which loads the settings and makes an empty
 * backdrop bitmap. FormShow fills that bitmap, FormPaint copies it to the form and FormClose frees
 * it. A click on the sound value changes only SoundOn in memory; the setting is saved when Test or
 * Ready is clicked.
 */
#include "dialogs/config_screen.h"

#include "dialogs/info_screen.h"
#include "dialogs/settings.h"
#include "saver/saver_window.h"
#include "scene/raster.h"
#include "ui/application.h"

namespace zendrel {

Tconfigscreen* configscreen = nullptr;
bool SaverFormsCreated = false;

namespace {

constexpr int kClientLeft = 447;
constexpr int kClientTop = 247;
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

constexpr const char* kCreditLine = "by the Zendrel Saver team";

// Every label of the dialog is in Arial, bold and italic.
Font Arial(int height) { return FontOf("Arial", height, true, true); }

constexpr Alignment kCentre = Alignment::taCenter;
constexpr Alignment kRight = Alignment::taRightJustify;

}  // namespace

std::string AddressCaption(const std::string& address) {
  std::string caption = address;
  const std::size_t scheme = caption.find("://");
  if (scheme != std::string::npos) caption.erase(0, scheme + 3);
  if (!caption.empty() && caption.back() == '/') caption.pop_back();
  return caption;
}

// The numbers after each font are the front label's left, top, width and height, then the shadow's
// offset: the title's front is at 40, 8 and its shadow at 46, 14.
Tconfigscreen::Tconfigscreen()
    : Form(BorderStyle::bsSingle),
      TitlePair(*this, Arial(28), 40, 8, 240, 31, 6, kCentre, false),
      CreditPair(*this, Arial(11), 0, 52, 320, 15, 1, kCentre, false),
      AddressPair(*this, Arial(11), 80, 64, 160, 15, 1, kCentre, false),
      VisitPair(*this, Arial(14), 76, 83, 144, 16, 4, kRight, true),
      SoundCaptionPair(*this, Arial(14), 32, 139, 96, 16, 4, kRight, true),
      SoundValuePair(*this, Arial(21), 200, 134, 48, 24, 6, kCentre, false),
      TestPair(*this, Arial(21), 32, 198, 80, 24, 6, kCentre, false),
      CancelPair(*this, Arial(21), 117, 198, 80, 24, 6, kCentre, false),
      ReadyPair(*this, Arial(21), 204, 198, 80, 24, 6, kCentre, false),
      hover_list_{&Label8, &Label16, &Label17, &Label18, &Label28} {
  SetBounds(kClientLeft, kClientTop, kClientWidth, kClientHeight);
  // Each shadow is listed ahead of its own front label, the order in which LabelPair makes them,
  // so that no shadow covers its text.
  SetStackingOrder({&Label3, &Label4, &Label2, &Label21, &Label20, &Label19, &Label16, &Label17,
                    &Label18, &Label6, &Label7, &Label12, &Label8, &Label1, &Label27, &Label28,
                    &Label29, &Label30});
  TitlePair.SetCaption("Zendrel Saver");
  CreditPair.SetCaption(kCreditLine);
  AddressPair.SetCaption(AddressCaption(WebPageAddress));
  VisitPair.SetCaption("Visit webpage >>>");
  SoundCaptionPair.SetCaption("Sound: ");
  TestPair.SetCaption("Test");
  CancelPair.SetCaption("Cancel");
  ReadyPair.SetCaption("Ready");

  OnShow = [this] { FormShow(); };
  OnPaint = [this] { FormPaint(); };
  OnClose = [this](CloseAction& action) { FormClose(action); };
  // Label30 is a source but not in hover_list_: a move over it matches no entry, which puts all
  // five hover labels back to FaceColor.
  ConnectMouseMoveSources(*this, {&Label8, &Label16, &Label17, &Label18, &Label28, &Label30},
                          [this](const Label* sender) { Label8MouseMove(sender); });
  // Each handler captures the pointer by value, since it outlives the loop and must keep its own
  // label.
  for (Label* pressed : {&Label8, &Label16, &Label17, &Label18, &Label28, &Label30}) {
    pressed->OnMouseDown = [this, pressed](MouseButton, int, int) { Label16MouseDown(*pressed); };
    pressed->OnMouseUp = [this, pressed](MouseButton, int, int) { Label16MouseUp(*pressed); };
  }
  Label8.OnClick = [this] { Button4Click(); };
  Label30.OnClick = [this] { Button4Click(); };
  Label28.OnClick = [this] { Label28Click(); };
  Label16.OnClick = [this] { Button1Click(); };
  Label17.OnClick = [this] { Button2Click(); };
  Label18.OnClick = [this] { Button3Click(); };
  FormCreate();
}

void Tconfigscreen::FormCreate() {
  LoadSettings();
  for (Label* front :
       {&Label1, &Label6, &Label7, &Label8, &Label16, &Label17, &Label18, &Label28, &Label30}) {
    front->SetFontColor(FaceColor);
  }
  for (Label* shadow :
       {&Label2, &Label3, &Label4, &Label12, &Label19, &Label20, &Label21, &Label27, &Label29}) {
    shadow->SetFontColor(ShadowColor);
  }
  ShowSoundValue();
  DialogBackdrop = std::make_unique<Bitmap>();
}

// The crop is drawn once per showing and not in FormPaint, so that repaints show the same strip
// instead of a new random one.
void Tconfigscreen::FormShow() {
  SetCaption(UnderscoresToSpaces("Zendrel_Saver"));
  DialogBackdrop->SetSize(kClientWidth, kClientHeight);
  DrawRandomCrop(*DialogBackdrop);
}

void Tconfigscreen::FormPaint() {
  // A paint that comes after FormClose finds no bitmap and draws nothing.
  if (DialogBackdrop) Draw(0, 0, *DialogBackdrop);
}

void Tconfigscreen::FormClose(CloseAction&) { DialogBackdrop.reset(); }

void Tconfigscreen::Label8MouseMove(const Label* sender) { HoverUpdate(hover_list_, sender); }

void Tconfigscreen::Label16MouseDown(Label& sender) { PressLabel(sender); }

void Tconfigscreen::Label16MouseUp(Label& sender) { ReleaseLabel(sender); }

void Tconfigscreen::Label28Click() {
  SoundOn = !SoundOn;
  ShowSoundValue();
}

// The settings are saved and TestRun is set before the window shows. As the sound setting is
// stored here, a later Cancel does not undo it. SaverFormsCreated keeps later tests from creating
// the forms again; they show the same Form1.
void Tconfigscreen::Button1Click() {
  SaveSettings();
  TestRun = true;
  if (!SaverFormsCreated) {
    SaverFormsCreated = true;
    Application& application = Application::Instance();
    application.CreateForm(Form1);
    application.CreateForm(infoscreen);
  }
  Form1->Show();
}

void Tconfigscreen::Button2Click() { Close(); }

void Tconfigscreen::Button3Click() {
  SaveSettings();
  Close();
}

void Tconfigscreen::Button4Click() { OpenWebPage(); }

void Tconfigscreen::ShowSoundValue() { SoundValuePair.SetCaption(SoundOn ? "On" : "Off"); }

}  // namespace zendrel
