#include "dialogs/password_prompt.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "ui/application.h"

namespace zendrel {

namespace {

constexpr int kWidth = 320, kHeight = 164;
constexpr std::size_t kShownMarks = 24;

const char* const kHowTo = "Type the password and press Enter; Escape goes back to the saver.";
const char* const kChecking = "Checking the password...";
const char* const kWrong = "Wrong password.";
const char* const kCannotCheck = "The password cannot be checked.";
const char* const kAccountRefused = "The password is right, but this account may not log in now.";
const char* const kCannotStart = "The password check could not start";
const char* const kTooLong = "The password cannot be any longer.";

// The UTF-8 bytes of a code point; 0 for one that has none.
std::size_t EncodeUtf8(std::uint32_t c, char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  if (c > 0x10FFFF) return 0;
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// A frame in the face colour, so that the prompt stands apart from the picture behind.
void DrawFrame(Bitmap& bitmap, int thickness) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    const bool edge_row = y < thickness || y >= bitmap.Height() - thickness;
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (!edge_row && x >= thickness && x < bitmap.Width() - thickness) continue;
      row[3 * x] = FaceColor.b;
      row[3 * x + 1] = FaceColor.g;
      row[3 * x + 2] = FaceColor.r;
    }
  }
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The prompt runs a loop of its own, as the system's dialog does: the application's
// message hook sees none of its input, so a key typed here does not ask again.
class HookSuspended {
 public:
  HookSuspended() : hook_(std::exchange(Application::Instance().OnMessage, nullptr)) {}
  ~HookSuspended() { Application::Instance().OnMessage = std::move(hook_); }
  HookSuspended(const HookSuspended&) = delete;
  HookSuspended& operator=(const HookSuspended&) = delete;

 private:
  MessageHook hook_;
};

}  // namespace

PasswordPrompt::PasswordPrompt()
    : Form(BorderStyle::bsSingle),
      QuestionPair(*this, FontOf("Arial", 18, true, true), 16, 12, 288, 22, 2,
                   Alignment::taLeftJustify, false),
      AnswerPair(*this, FontOf("Arial", 21, true, false), 16, 44, 288, 26, 2,
                 Alignment::taLeftJustify, false),
      NotePair(*this, FontOf("MS Sans Serif", 11, true, false), 16, 82, 288, 72, 1,
               Alignment::taLeftJustify, true) {
  SetCaption("Zendrel Saver Password");
  const platform::ScreenSize screen = platform::GetScreenSize();
  SetBounds((screen.width - kWidth) / 2, (screen.height - kHeight) / 2, kWidth, kHeight);
  QuestionPair.SetCaption("Password for " + platform::PasswordUserName() + ":");
  NotePair.SetCaption(kHowTo);
  OnShow = [this] { FormShow(); };
  OnPaint = [this] { FormPaint(); };
  OnKeyDown = [this](std::uintptr_t key) { KeyDown(key); };
  idle_.SetInterval(kIdleMs);
  idle_.OnTimer = [this] { LeftAlone(); };
}

PasswordPrompt::~PasswordPrompt() { Forget(); }

bool PasswordPrompt::Ask() {
  const HookSuspended suspended;
  idle_.SetEnabled(true);
  const int result = ShowModal();
  idle_.SetEnabled(false);
  Forget();
  return result == mrOk;
}

// Each key starts the wait for the next one anew.
void PasswordPrompt::KeyCame() { idle_.SetInterval(kIdleMs); }

// Nobody is there: what was typed goes, and the saver shows again as after Escape.
void PasswordPrompt::LeftAlone() {
  Forget();
  ModalResult = mrCancel;
}

void PasswordPrompt::FormShow() {
  backdrop_ = std::make_unique<Bitmap>(kWidth, kHeight);
  DrawRandomCrop(*backdrop_);
  DrawFrame(*backdrop_, 2);
}

void PasswordPrompt::FormPaint() {
  if (backdrop_) Draw(0, 0, *backdrop_);
}

void PasswordPrompt::Dispatch(const platform::Message& message) {
  switch (message.message) {
    case platform::WM_CHAR:
      Type(static_cast<std::uint32_t>(message.wparam));
      return;
    case platform::WM_PASSWORDNOTE:
      Noted(static_cast<std::uint32_t>(message.lparam));
      return;
    case platform::WM_PASSWORDCHECKED:
      Checked(static_cast<platform::PasswordVerdict>(message.wparam),
              static_cast<std::uint32_t>(message.lparam));
      return;
    default:
      Form::Dispatch(message);
  }
}

// While a check runs only Escape counts: the answer has gone to the check already.
void PasswordPrompt::KeyDown(std::uintptr_t key) {
  KeyCame();
  if (key == platform::VK_ESCAPE) {
    ModalResult = mrCancel;
    return;
  }
  if (checking_) return;
  if (key == platform::VK_BACK && length_ > 0) {
    // A whole character goes: its continuation bytes, then its lead byte.
    bool lead = false;
    while (!lead && length_ > 0) {
      lead = !IsContinuation(secret_.data()[--length_]);
      secret_.data()[length_] = '\0';
    }
    --characters_;
    ShowAnswer();
  } else if (key == platform::VK_RETURN) {
    Check();
  }
}

// The answer goes to the check, or nowhere when none can start: either way it is wiped
// here, and without a check the user may type it again.
void PasswordPrompt::Check() {
  std::string note = kChecking;
  try {
    check_ = platform::StartPasswordCheck(secret_.data(), length_, Handle());
    checking_ = true;
  } catch (const std::exception& error) {
    note = std::string(kCannotStart) + ": " + error.what();
  }
  Forget();
  ShowAnswer();
  NotePair.SetCaption(note);
}

void PasswordPrompt::Type(std::uint32_t code_point) {
  KeyCame();
  if (checking_ || code_point < 0x20 || code_point == 0x7F) return;
  char bytes[4];
  const std::size_t size = EncodeUtf8(code_point, bytes);
  if (size > 0 && length_ + size <= secret_.size()) {
    for (std::size_t i = 0; i < size; ++i) secret_.data()[length_++] = bytes[i];
    ++characters_;
  } else if (size > 0) {
    NotePair.SetCaption(kTooLong);
  }
  platform::WipeSecret(bytes, sizeof bytes);
  ShowAnswer();
}

void PasswordPrompt::Noted(std::uint32_t check) {
  if (checking_ && check == check_) Say(kChecking);
}

void PasswordPrompt::Checked(platform::PasswordVerdict verdict, std::uint32_t check) {
  // The end of a check that an earlier prompt gave up on is not ours.
  if (!checking_ || check != check_) return;
  checking_ = false;
  switch (verdict) {
    case platform::PasswordVerdict::kAccepted:
      ModalResult = mrOk;
      return;
    case platform::PasswordVerdict::kRefused:
      Say(kWrong);
      return;
    case platform::PasswordVerdict::kAccountRefused:
      Say(kAccountRefused);
      return;
    default: {
      const std::string why = platform::PasswordCheckError(check);
      Say(why.empty() ? kCannotCheck : why);
    }
  }
}

// What the prompt has to say about the check, then what the system said during it, each
// text on a line of its own.
void PasswordPrompt::Say(const std::string& text) {
  std::string note = text;
  for (const std::string& message : platform::PasswordCheckMessages(check_)) {
    note += "\n" + message;
  }
  NotePair.SetCaption(note);
}

void PasswordPrompt::Forget() {
  platform::WipeSecret(secret_.data(), secret_.size());
  length_ = 0;
  characters_ = 0;
}

void PasswordPrompt::ShowAnswer() {
  AnswerPair.SetCaption(std::string(std::min(characters_, kShownMarks), '*'));
}

bool AskPassword(Form& saver) {
  if (platform::HasPasswordDialog()) return platform::VerifyPassword(saver.Handle());
  PasswordPrompt prompt;
  return prompt.Ask();
}

}  // namespace zendrel
