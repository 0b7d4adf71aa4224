#include "platform/win32/win32_state.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace zendrel {

namespace {

using platform::Message;

HANDLE MakeWakeEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

void TakePosted(win32::Messages& messages) {
  std::deque<Message> taken;
  {
    std::lock_guard<std::mutex> hold(messages.lock);
    taken.swap(messages.posted);
  }
  for (const Message& message : taken) messages.queue.Push(message);
  if (win32::TakeEndRequest()) {
    messages.queue.Push(Message{0, platform::WM_END_FROM_OUTSIDE, 0, 0});
  }
}

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= win32::kHorizontalWheel);
}

Message RecordOf(const MSG& msg) {
  return Message{win32::ToHandle(msg.hwnd), msg.message, msg.wParam,
                 static_cast<std::intptr_t>(msg.lParam)};
}

// Input goes to the loop, not through the window procedure: the forms answer it.
void TakeInput(win32::DisplayState& display, MSG& msg) {
  if (win32::IsCover(display, msg.hwnd)) {
    if (win32::RouteCoverMessage(display, msg)) win32::QueueMessage(display, RecordOf(msg));
    return;
  }
  const win32::OwnWindow* own = win32::FindOwnWindow(display, msg.hwnd);
  if (!own) {
    DispatchMessageW(&msg);
    return;
  }
  // A key that types brings WM_CHAR after its WM_KEYDOWN.
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) TranslateMessage(&msg);
  // The left button holds the mouse from press to release, as the labels expect.
  if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) SetCapture(msg.hwnd);
  if (msg.message == WM_LBUTTONUP && GetCapture() == msg.hwnd) ReleaseCapture();
  win32::QueueMessage(display, RecordOf(msg));
  // Alt+F4 closes a dialog, as the system menu would.
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 &&
      own->style == platform::WindowStyle::kDialog) {
    win32::QueueMessage(display, Message{win32::ToHandle(msg.hwnd), WM_CLOSE, 0, 0});
  }
}

// Everything that has arrived for the thread. Sent messages reach the window
// procedure inside PeekMessage; WM_PAINT comes last, once nothing else waits.
void PumpThreadMessages(win32::DisplayState& display) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    if (msg.hwnd != nullptr && IsInput(msg.message)) {
      TakeInput(display, msg);
    } else if (msg.message == MM_MCINOTIFY && win32::FindOwnWindow(display, msg.hwnd)) {
      win32::QueueMessage(display, RecordOf(msg));
    } else {
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

// Process-wide: a request to end sets it from the console's control thread, whether or
// not the display is open.
HANDLE win32::WakeEvent() {
  static const HANDLE wake = MakeWakeEvent();
  return wake;
}

void win32::WakeLoop() { SetEvent(WakeEvent()); }

void win32::QueueMessage(DisplayState& display, const Message& message) {
  display.messages.queue.Push(message);
}

void win32::QueuePaint(DisplayState& display, HWND window) {
  display.messages.queue.PushPaint(ToHandle(window));
}

void win32::DropMessages(DisplayState& display, HWND window) {
  display.messages.queue.Drop(ToHandle(window));
}

// The records are for windows of ours, which go with the display.
void platform::PostMessage(const Message& message) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(display->messages.lock);
    display->messages.posted.push_back(message);
  }
  win32::WakeLoop();
}

// Nothing comes for windows of ours while the display is closed.
bool platform::GetMessage(Message& message, int timeout_ms) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return false;
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  const HANDLE wake = win32::WakeEvent();
  for (;;) {
    TakePosted(display->messages);
    PumpThreadMessages(*display);
    if (display->messages.queue.Take(message)) return true;
    const std::uint64_t now = TickCount();
    if (timeout_ms >= 0 && now >= deadline) return false;
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(deadline - now);
    // Whatever is in the thread's queue counts, not only what came since the last look.
    MsgWaitForMultipleObjectsEx(wake ? 1 : 0, wake ? &wake : nullptr, wait, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

}  // namespace zendrel
