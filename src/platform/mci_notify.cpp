/*
 * Turns the course of each device's commands into posted outcomes, with waiting_ holding the
 * window of the play still owed an answer. Finish removes that entry before posting, so one play
 * is answered once, and a device without an entry posts nothing.
 */
#include "platform/mci_notify.h"

namespace zendrel::platform {

namespace {

void Post(WindowHandle window, MciDevice device, std::uintptr_t outcome) {
  PostMessage(Message{window, MM_MCINOTIFY, outcome, static_cast<std::intptr_t>(device)});
}

}  // namespace

void MciNotifications::Finish(MciDevice device, std::uintptr_t outcome) {
  const auto waiting = waiting_.find(device);
  if (waiting == waiting_.end()) return;
  const WindowHandle window = waiting->second;
  waiting_.erase(waiting);
  Post(window, device, outcome);
}

void MciNotifications::Completed(MciDevice device, WindowHandle window, bool notify) {
  if (!notify) return;
  // The older play is answered first, then this command. Without notify the waiting play keeps its
  // entry.
  Finish(device, MCI_NOTIFY_SUPERSEDED);
  Post(window, device, MCI_NOTIFY_SUCCESSFUL);
}

void MciNotifications::Playing(MciDevice device, WindowHandle window, bool notify) {
  Finish(device, notify ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
  if (notify) waiting_[device] = window;
}

void MciNotifications::Interrupted(MciDevice device) { Finish(device, MCI_NOTIFY_ABORTED); }

void MciNotifications::Ended(MciDevice device) { Finish(device, MCI_NOTIFY_SUCCESSFUL); }

void MciNotifications::Failed(MciDevice device) { Finish(device, MCI_NOTIFY_FAILURE); }

}  // namespace zendrel::platform
