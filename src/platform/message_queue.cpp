/*
 * Keeps records and paint requests in separate containers, and overwrites a record's slot before
 * the deque gives it up, since popping or erasing alone would leave its bytes in memory.
 */
#include "platform/message_queue.h"

#include <algorithm>

namespace zendrel::platform {

void MessageQueue::PushPaint(WindowHandle window) {
  if (std::find(paints_.begin(), paints_.end(), window) == paints_.end()) paints_.push_back(window);
}

namespace {

void Wipe(Message& message) { WipeSecret(&message, sizeof message); }

}  // namespace

bool MessageQueue::Take(Message& message) {
  if (!messages_.empty()) {
    message = messages_.front();
    Wipe(messages_.front());
    messages_.pop_front();
    return true;
  }
  if (paints_.empty()) return false;
  message = Message{paints_.front(), WM_PAINT, 0, 0};
  paints_.erase(paints_.begin());
  return true;
}

void MessageQueue::Drop(WindowHandle window) {
  const auto gone = std::remove_if(messages_.begin(), messages_.end(),
                                   [window](const Message& m) { return m.window == window; });
  // remove_if only shifts the kept records forward: dropping A from A, B, A leaves B in front and
  // two leftover slots to wipe.
  std::for_each(gone, messages_.end(), Wipe);
  messages_.erase(gone, messages_.end());
  std::erase(paints_, window);
}

void MessageQueue::Clear() {
  std::for_each(messages_.begin(), messages_.end(), Wipe);
  messages_.clear();
  paints_.clear();
}

}  // namespace zendrel::platform
