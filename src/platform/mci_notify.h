#pragma once

#include <map>

#include "platform/platform.h"

// How MCI keeps the notifications of its devices, for platforms whose sequencer is not
// MCI: at most one waits a device, for a play to end, and each command that comes after
// it decides how it ends.
namespace zendrel::platform {

class MciNotifications {
 public:
  // A command that is done at once (open, seek, stop).
  void Completed(MciDevice device, WindowHandle window, bool notify);
  // A play begins: the one that waited is superseded by one that asks too, else aborted.
  void Playing(MciDevice device, WindowHandle window, bool notify);
  // Playing has stopped before the end (a stop, a close): a play that waited is aborted.
  void Interrupted(MciDevice device);
  // The play has reached the end of the piece.
  void Ended(MciDevice device);
  // Playing has failed on the way.
  void Failed(MciDevice device);

 private:
  void Finish(MciDevice device, std::uintptr_t outcome);
  std::map<MciDevice, WindowHandle> waiting_;  // the window each waiting play tells
};

}  // namespace zendrel::platform
