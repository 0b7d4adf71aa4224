/*
 * Builds the about window and paints it over a picture that exists only while the window is open.
 * The constructor lays out the label pairs and hooks up the handlers; each showing then makes a
 * fresh backdrop with the emblem blended in, which serves the paints until closing frees it. A
 * click on Label3 sets the modal result, while one on Label7 opens the web page and sets none.
 */
#include "dialogs/info_screen.h"

#include <string_view>

#include "scene/assets.h"
#include "scene/bmp_decoder.h"
#include "scene/raster.h"
#include "ui/exception.h"

namespace zendrel {

Tinfoscreen* infoscreen = nullptr;

namespace {

constexpr int kClientLeft = 318, kClientTop = 182, kClientWidth = 320, kClientHeight = 400;
constexpr int kEmblemLeft = 70, kEmblemTop = 292;

// The page's address without its scheme and the slash at its end.
std::string DomainOf(std::string_view address) {
  // With "://" at index 4 the first seven characters go; without it the address keeps its start.
  // The empty test in the loop below keeps back() off an empty view.
  const std::size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  while (!address.empty() && address.back() == '/') address.remove_suffix(1);
  return std::string(address);
}

// The address lines follow the build's web page, so the text names the page that
// "Go There >" opens.
std::string MakeAboutText() {
  const std::string lines[] = {
      "This is a beta version of the Zendrel Saver.",
      "",
      "The first release of Zendrel Saver showed the picture and its roaming sprite, but it came "
      "without music, without a settings dialog and without a preview in the display settings, "
      "and it never asked for a password at all.",
      "This version plays background music that you can turn on and off, brings the settings "
      "dialog and the small preview, asks for your password when the system wants one and ends "
      "with this screen every now and then.",
      "",
      "More savers of the Zendrel series are coming.",
      "Find newer versions on our web page:",
      WebPageAddress,
      "",
      "Made with care by the Zendrel Saver team",
      DomainOf(WebPageAddress),
  };
  std::string text;
  for (const std::string& line : lines) {
    // The test compares addresses, so the loop must bind by reference: a copy would never be
    // lines[0], and the text would open with a break.
    if (&line != &lines[0]) text += "\n\r";
    text += line;
  }
  return text;
}

}  // namespace

const std::string AboutText = MakeAboutText();

// Members are initialised in the order of their declaration: the pairs, then the Label references
// bound to them, then hover_list_, which takes addresses through those references. Declaring
// hover_list_ before them would break this.
Tinfoscreen::Tinfoscreen()
    : Form(BorderStyle::bsSingle),
      TitlePair(*this, FontOf("Arial", 28, true, true), 40, 8, 240, 31, 6, Alignment::taCenter,
                false),
      AboutPair(*this, FontOf("MS Sans Serif", 11, true, false), 16, 48, 288, 288, 1,
                Alignment::taLeftJustify, true),
      GoTherePair(*this, FontOf("Arial", 16, true, true), 216, 342, 96, 16, 6,
                  Alignment::taCenter, false),
      OkPair(*this, FontOf("Arial", 21, true, true), 120, 366, 80, 24, 6, Alignment::taCenter,
             false),
      hover_list_{&Label3, &Label7} {
  SetBounds(kClientLeft, kClientTop, kClientWidth, kClientHeight);
  // Each shadow stands before its own front label in this list; keep that when reordering.
  SetStackingOrder({&Label6, &Label2, &Label1, &Label4, &Label3, &Label5, &Label8, &Label7});
  TitlePair.SetCaption("Zendrel Saver");
  GoTherePair.SetCaption("Go There >");
  OkPair.SetCaption("OK");

  OnShow = [this] { FormShow(); };
  OnPaint = [this] { FormPaint(); };
  OnClose = [this](CloseAction& action) { FormClose(action); };
  // The about text and the title take mouse moves without a handler: they change nothing.
  ConnectMouseMoveSources(*this, {&Label3, &Label4, &Label7, &Label8},
                          [this](const Label* sender) { FormMouseMove(sender); });
  Label3.OnClick = [this] { Label3Click(); };
  Label7.OnClick = [this] { Label7Click(); };
  FormCreate();
}

void Tinfoscreen::FormCreate() {
  SetCaption(UnderscoresToSpaces("Zendrel_Saver"));
  for (Label* front : {&Label1, &Label3, &Label5, &Label7}) front->SetFontColor(FaceColor);
  for (Label* shadow : {&Label2, &Label4, &Label6, &Label8}) shadow->SetFontColor(ShadowColor);
  AboutPair.SetCaption(AboutText);
}

void Tinfoscreen::FormShow() {
  DialogBackdrop = std::make_unique<Bitmap>(kClientWidth, kClientHeight);
  DrawRandomCrop(*DialogBackdrop);
  Bitmap emblem = DecodeBmp(EmblemData, EmblemDataSize);
  // BlendEmblem throws unless both bitmaps are 24-bit, so the conversions come first. At (70, 292)
  // in a 320 x 400 backdrop the emblem may be at most 250 wide and 108 high.
  DialogBackdrop->SetPixelFormat(PixelFormat::pf24bit);
  emblem.SetPixelFormat(PixelFormat::pf24bit);
  BlendEmblem(*DialogBackdrop, emblem, kEmblemLeft, kEmblemTop);
}

void Tinfoscreen::FormPaint() {
  // A paint before the first showing or after closing finds no backdrop and draws nothing.
  if (DialogBackdrop) Draw(0, 0, *DialogBackdrop);
}

void Tinfoscreen::FormClose(CloseAction&) { DialogBackdrop.reset(); }

void Tinfoscreen::FormMouseMove(const Label* sender) { HoverUpdate(hover_list_, sender); }

void Tinfoscreen::Label3Click() { ModalResult = mrOk; }

void Tinfoscreen::Label7Click() { OpenWebPage(); }

void BlendEmblem(Bitmap& backdrop, const Bitmap& emblem, int left, int top) {
  if (backdrop.Format() != PixelFormat::pf24bit || emblem.Format() != PixelFormat::pf24bit) {
    throw Exception("The emblem and the backdrop must both be 24-bit bitmaps");
  }
  if (left < 0 || top < 0 || left + emblem.Width() > backdrop.Width() ||
      top + emblem.Height() > backdrop.Height()) {
    throw Exception("The emblem does not fit the backdrop at (" + std::to_string(left) + ", " +
                    std::to_string(top) + ")");
  }
  for (int i = 0; i < emblem.Height(); ++i) {
    const std::uint8_t* e = emblem.ScanLine(i);
    std::uint8_t* d = backdrop.ScanLine(top + i) + 3 * left;
    for (int a = 0; a < emblem.Width(); ++a, e += 3, d += 3) {
      // Rows are blue, green, red; the weight is the emblem's green.
      const int w = e[1];
      // Weight 0 gives the emblem's colour and 255 leaves the backdrop as it was. With w = 51,
      // emblem red 200 and backdrop red 100, the result is (200 * 204 + 100 * 51) / 255 = 180. The
      // two weights add up to 255, so the result never exceeds 255 and the cast loses nothing.
      d[2] = static_cast<std::uint8_t>((e[2] * (255 - w) + d[2] * w) / 255);
      d[1] = static_cast<std::uint8_t>((e[1] * (255 - w) + d[1] * w) / 255);
      d[0] = static_cast<std::uint8_t>((e[0] * (255 - w) + d[0] * w) / 255);
    }
  }
}

}  // namespace zendrel
