#pragma once

#include <deque>
#include <vector>

#include "platform/platform.h"

// The messages that wait for the loop, in the order the seam promises on every OS:
// input and the other records as they came, and a window's WM_PAINT only once nothing
// else waits, one however often the window asked for it. A record's place is wiped when
// it leaves: keys typed into the password prompt stay nowhere in the queue's memory.
namespace zendrel::platform {

class MessageQueue {
 public:
  void Push(const Message& message) { messages_.push_back(message); }
  // The record pushed last, for merging a run of moves into one; null when none waits.
  Message* Last() { return messages_.empty() ? nullptr : &messages_.back(); }
  void PushPaint(WindowHandle window);
  // The next record, else the next paint; false when nothing waits.
  bool Take(Message& message);
  // Forgets what waits for a window that is going away.
  void Drop(WindowHandle window);
  void Clear();

 private:
  std::deque<Message> messages_;
  std::vector<WindowHandle> paints_;
};

}  // namespace zendrel::platform
