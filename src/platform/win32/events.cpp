#include "platform/win32/win32_state.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/message_queue.h"

namespace zendrel {

namespace {

using platform::Message;

platform::MessageQueue g_queue;

// Records posted from any thread; the event wakes the loop's wait for them.
struct Posted {
  std::mutex lock;
  std::deque<Message> messages;
};
Posted g_posted;

HANDLE MakeWakeEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }

void TakePosted() {
  std::deque<Message> taken;
  {
    std::lock_guard<std::mutex> hold(g_posted.lock);
    taken.swap(g_posted.messages);
  }
  for (const Message& message : taken) g_queue.Push(message);
  if (win32::TakeEndRequest()) g_queue.Push(Message{0, platform::WM_END_FROM_OUTSIDE, 0, 0});
}

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

Message RecordOf(const MSG& msg) {
  return Message{win32::ToHandle(msg.hwnd), msg.message, msg.wParam,
                 static_cast<std::intptr_t>(msg.lParam)};
}

// Input goes to the loop, not through the window procedure: the forms answer it.
void TakeInput(MSG& msg) {
  if (win32::IsCover(msg.hwnd)) {
    if (win32::RouteCoverMessage(msg)) win32::QueueMessage(RecordOf(msg));
    return;
  }
  const win32::OwnWindow* own = win32::FindOwnWindow(msg.hwnd);
  if (!own) {
    DispatchMessageW(&msg);
    return;
  }
  // A key that types brings WM_CHAR after its WM_KEYDOWN.
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) TranslateMessage(&msg);
  // The left button holds the mouse from press to release, as the labels expect.
  if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) SetCapture(msg.hwnd);
  if (msg.message == WM_LBUTTONUP && GetCapture() == msg.hwnd) ReleaseCapture();
  win32::QueueMessage(RecordOf(msg));
  // Alt+F4 closes a dialog, as the system menu would.
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4 &&
      own->style == platform::WindowStyle::kDialog) {
    win32::QueueMessage(Message{win32::ToHandle(msg.hwnd), WM_CLOSE, 0, 0});
  }
}

// Everything that has arrived for the thread. Sent messages reach the window
// procedure inside PeekMessage; WM_PAINT comes last, once nothing else waits.
void PumpThreadMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    if (msg.hwnd != nullptr && IsInput(msg.message)) {
      TakeInput(msg);
    } else if (msg.message == MM_MCINOTIFY && win32::FindOwnWindow(msg.hwnd)) {
      win32::QueueMessage(RecordOf(msg));
    } else {
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

HANDLE win32::WakeEvent() {
  static const HANDLE wake = MakeWakeEvent();
  return wake;
}

void win32::WakeLoop() { SetEvent(WakeEvent()); }

void win32::QueueMessage(const Message& message) { g_queue.Push(message); }

void win32::QueuePaint(HWND window) { g_queue.PushPaint(ToHandle(window)); }

void win32::DropMessages(HWND window) { g_queue.Drop(ToHandle(window)); }

void win32::ReleaseMessages() {
  g_queue.Clear();
  std::lock_guard<std::mutex> hold(g_posted.lock);
  g_posted.messages.clear();
}

void platform::PostMessage(const Message& message) {
  {
    std::lock_guard<std::mutex> hold(g_posted.lock);
    g_posted.messages.push_back(message);
  }
  win32::WakeLoop();
}

bool platform::GetMessage(Message& message, int timeout_ms) {
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  const HANDLE wake = win32::WakeEvent();
  for (;;) {
    TakePosted();
    PumpThreadMessages();
    if (g_queue.Take(message)) return true;
    const std::uint64_t now = TickCount();
    if (timeout_ms >= 0 && now >= deadline) return false;
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(deadline - now);
    // Whatever is in the thread's queue counts, not only what came since the last look.
    MsgWaitForMultipleObjectsEx(wake ? 1 : 0, wake ? &wake : nullptr, wait, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

}  // namespace zendrel
