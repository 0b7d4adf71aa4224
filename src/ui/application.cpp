#include "ui/application.h"

#include <algorithm>
#include <cctype>

#include "ui/form.h"
#include "ui/message_box.h"
#include "ui/timer.h"

namespace zendrel {

namespace {

// The user's: keys, the mouse, and the close box.
bool IsInputMessage(std::uint32_t message) {
  return (message >= platform::WM_KEYDOWN && message <= 0x0108) ||
         (message >= platform::WM_MOUSEMOVE && message <= 0x020E) || message == platform::WM_CLOSE;
}

}  // namespace

Application& Application::Instance() {
  static Application application;
  return application;
}

std::string WithFullStop(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string DefaultTitle(const std::string& file_name) {
  std::string title = file_name.substr(0, file_name.find('.'));
  for (std::size_t i = 1; i < title.size(); ++i) {
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  }
  return title;
}

void Application::Initialize() { Title = DefaultTitle(platform::ExecutableName()); }

void Application::Run() {
  if (main_form_ == nullptr) return;
  main_form_->Show();
  while (!terminated_) HandleMessage();
}

void Application::ProcessMessages() {
  while (Step(0)) {
  }
}

void Application::HandleMessage() {
  while (!Step(-1)) {
  }
}

Timer* Application::DueTimer(int& wait_ms) const {
  const std::uint64_t now = platform::TickCount();
  Timer* next = nullptr;
  for (Timer* timer : timers_) {
    if (timer->Enabled() && (next == nullptr || timer->Due() < next->Due())) next = timer;
  }
  if (next == nullptr) return nullptr;
  if (next->Due() <= now) {
    wait_ms = 0;
    return next;
  }
  const auto until = static_cast<int>(std::min<std::uint64_t>(next->Due() - now, 1 << 30));
  wait_ms = wait_ms < 0 ? until : std::min(wait_ms, until);
  return nullptr;
}

// As on Windows, a timer tick comes only when no other message waits: the platform reads
// every event that has arrived before it answers, so input is never held up by ticks.
// The queue is looked at once a step: before a due tick, or else in the wait for the
// next one.
bool Application::Step(int timeout_ms) {
  int wait = timeout_ms;
  Timer* due = DueTimer(wait);
  platform::Message message;
  if (platform::GetMessage(message, due ? 0 : wait)) {
    Dispatch(message);
    // A key's record may be one of a password's: no copy of it stays behind.
    platform::WipeSecret(&message, sizeof message);
    return true;
  }
  if (!due && wait != 0) {
    int ignored = 0;
    due = DueTimer(ignored);
  }
  if (due == nullptr) return false;
  platform::Message tick{0, platform::WM_TIMER, 0, 0};
  Deliver(tick, due);
  return true;
}

void Application::Dispatch(platform::Message& message) {
  if (message.message == platform::WM_END_FROM_OUTSIDE) {
    EndFromOutside();
    return;
  }
  if (!Blocked(message)) Deliver(message, nullptr);
}

void Application::EndFromOutside() {
  ending_from_outside_ = true;
  for (Form* form : modal_) form->ModalResult = mrCancel;
  // A Test's saver window is shown beside the dialog: it closes, and its music stops.
  const std::vector<Form*> shown = forms_;
  for (Form* form : shown) {
    const bool modal = std::find(modal_.begin(), modal_.end(), form) != modal_.end();
    if (form != main_form_ && form->Visible() && !modal) form->Close();
  }
  if (main_form_ != nullptr) main_form_->Close();
  Terminate();
}

bool Application::Blocked(const platform::Message& message) const {
  if (modal_.empty() || !IsInputMessage(message.message)) return false;
  return message.window != modal_.back()->Handle();
}

void Application::Deliver(platform::Message& message, Timer* timer) {
  try {
    bool handled = false;
    if (OnMessage) {
      // The hook may replace itself while it runs.
      const MessageHook hook = OnMessage;
      hook(message, handled);
    }
    if (handled) return;
    if (timer != nullptr) {
      timer->Fire();
      return;
    }
    const auto form = std::find_if(forms_.begin(), forms_.end(),
                                   [&](Form* f) { return f->Handle() == message.window; });
    if (form != forms_.end()) (*form)->Dispatch(message);
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

void Application::HandleException(const std::exception& error) {
  MessageBox(WithFullStop(error.what()), Title, MessageIcon::kError);
}

void Application::PushModal(Form* form) {
  modal_.push_back(form);
  EnableForModal();
}

void Application::PopModal() {
  modal_.pop_back();
  EnableForModal();
}

// Only the topmost modal form takes input from the system, or every form when none is shown.
void Application::EnableForModal() const {
  for (const Form* form : forms_) {
    platform::SetWindowEnabled(form->Handle(), modal_.empty() || form == modal_.back());
  }
}

void Application::RegisterForm(Form* form) { forms_.push_back(form); }

void Application::UnregisterForm(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  const auto modal = std::remove(modal_.begin(), modal_.end(), form);
  if (modal != modal_.end()) {
    modal_.erase(modal, modal_.end());
    EnableForModal();
  }
  if (main_form_ == form) main_form_ = nullptr;
}

void Application::RegisterTimer(Timer* timer) { timers_.push_back(timer); }

void Application::UnregisterTimer(Timer* timer) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void Application::DestroyForms() {
  while (!created_.empty()) {
    const std::function<void()> destroy = std::move(created_.back());
    created_.pop_back();
    destroy();
  }
}

void Application::Reset() {
  DestroyForms();
  main_form_ = nullptr;
  terminated_ = false;
  ending_from_outside_ = false;
  modal_.clear();
  OnMessage = nullptr;
  Title.clear();
}

}  // namespace zendrel
