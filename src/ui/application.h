#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zendrel {

class Form;
class Timer;

using MessageHook = std::function<void(platform::Message& message, bool& handled)>;

// The message loop and what hangs on it: the forms, the timers, the message hook and
// the top-level error handler.
class Application {
 public:
  static Application& Instance();

  // Gives the title its default, made from the program's file name.
  void Initialize();

  std::string Title;
  // Sees every queued message before it is dispatched; handled = true stops it there.
  MessageHook OnMessage;

  // The first form created is the main form; closing it ends Run.
  template <class T>
  void CreateForm(T*& form) {
    form = new T();
    if (main_form_ == nullptr) main_form_ = form;
    created_.push_back([&form] {
      delete form;
      form = nullptr;
    });
  }
  // Destroys the forms that CreateForm made, the last first.
  void DestroyForms();
  Form* MainForm() const { return main_form_; }

  // Shows the main form and handles messages until Terminate. Returns at once when
  // there is no main form.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // The system asked the program to end (WM_END_FROM_OUTSIDE): every modal run ends, the
  // shown forms close, the main form last, and Run returns.
  void EndFromOutside();
  // From then on nothing new may show: the program is on its way out.
  bool EndingFromOutside() const { return ending_from_outside_; }

  // Handles every message that is waiting, then returns.
  void ProcessMessages();
  // Handles one message or timer tick, waiting for it.
  void HandleMessage();

  // The standard error box: the message (with a full stop where it ends without
  // punctuation), the title as caption, an error icon, one OK button.
  void HandleException(const std::exception& error);

  // A modal form takes all input; the others are disabled until it ends.
  void PushModal(Form* form);
  void PopModal();

  void RegisterForm(Form* form);
  void UnregisterForm(Form* form);
  void RegisterTimer(Timer* timer);
  void UnregisterTimer(Timer* timer);

  // For tests: forget every form, timer and setting.
  void Reset();

 private:
  // Handles one message or due tick; waits at most timeout_ms. False if none came.
  bool Step(int timeout_ms);
  // The timer that is due, with wait_ms set to 0; else none, with wait_ms narrowed to the
  // next one.
  Timer* DueTimer(int& wait_ms) const;
  void Dispatch(platform::Message& message);
  void Deliver(platform::Message& message, Timer* timer);
  bool Blocked(const platform::Message& message) const;
  void EnableForModal() const;

  Form* main_form_ = nullptr;
  bool terminated_ = false;
  bool ending_from_outside_ = false;
  std::vector<Form*> forms_;
  std::vector<Timer*> timers_;
  std::vector<Form*> modal_;
  std::vector<std::function<void()>> created_;
};

// The message with a full stop appended when its last character sorts after ".".
std::string WithFullStop(const std::string& message);

// The default title for a program file: its name cut at the first dot, every letter
// after the first in lower case.
std::string DefaultTitle(const std::string& file_name);

}  // namespace zendrel
