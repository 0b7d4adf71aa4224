#include "platform/message_queue.h"

#include <algorithm>

namespace zendrel::platform {

void MessageQueue::PushPaint(WindowHandle window) {
  if (std::find(paints_.begin(), paints_.end(), window) == paints_.end()) paints_.push_back(window);
}

bool MessageQueue::Take(Message& message) {
  if (!messages_.empty()) {
    message = messages_.front();
    messages_.pop_front();
    return true;
  }
  if (paints_.empty()) return false;
  message = Message{paints_.front(), WM_PAINT, 0, 0};
  paints_.erase(paints_.begin());
  return true;
}

void MessageQueue::Drop(WindowHandle window) {
  std::erase_if(messages_, [window](const Message& m) { return m.window == window; });
  std::erase(paints_, window);
}

void MessageQueue::Clear() {
  messages_.clear();
  paints_.clear();
}

}  // namespace zendrel::platform
