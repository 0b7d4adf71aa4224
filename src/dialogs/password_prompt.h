#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/dialog_look.h"
#include "platform/platform.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/timer.h"

namespace zendrel {

// The question for the screen-saver password where the OS has no dialog of its own: a
// small window in the dialogs' look over the saver window, the answer masked, checked
// by the platform's password service. The typed password lives only in a fixed buffer of
// the platform's secret memory that is wiped as soon as it has been handed to a check,
// and when the prompt goes; it is only ever touched a byte at a time. A prompt left
// without a key for kIdleMs goes back to the saver, as Escape does.
class PasswordPrompt : public Form {
 public:
  static constexpr std::size_t kMaxSecret = platform::kMaxPasswordSize;
  static constexpr int kIdleMs = 30000;

  PasswordPrompt();
  ~PasswordPrompt() override;

  // Asks until the right password comes (true) or the user gives up with Escape (false).
  bool Ask();

  void Dispatch(const platform::Message& message) override;

  LabelPair QuestionPair;
  LabelPair AnswerPair;
  LabelPair NotePair;

 private:
  void FormShow();
  void FormPaint();
  void KeyDown(std::uintptr_t key);
  void KeyCame();
  void LeftAlone();
  void Type(std::uint32_t code_point);
  void Check();
  void Noted(std::uint32_t check);
  void Checked(platform::PasswordVerdict verdict, std::uint32_t check);
  void Say(const std::string& text);
  void Forget();
  void ShowAnswer();

  platform::SecretBuffer secret_{kMaxSecret};
  std::size_t length_ = 0;
  // Counted as they come and go: a count over the buffer would load it into registers
  // that outlive it.
  std::size_t characters_ = 0;
  bool checking_ = false;
  std::uint32_t check_ = 0;
  std::unique_ptr<Bitmap> backdrop_;
  Timer idle_;
};

// Asks for the screen-saver password over the saver window: with the OS's own dialog
// where it has one, else with the prompt. True when the password was right.
bool AskPassword(Form& saver);

}  // namespace zendrel
