#pragma once

#include <signal.h>

#include "platform/platform.h"

// What the Linux files of the platform share beside the display: the loop's wake, the
// requests to end from outside, the abrupt end and the sequencer's own messages.
namespace zendrel::linux_os {

// Makes what posting needs, before a thread that posts begins.
void PrepareToPost();
// Wakes the loop's wait; safe in a signal handler.
void WakeLoop();
// True once for a request to end from outside that has come.
bool TakeEndRequest();
// Registers what keeps the program's own exit and an abrupt end apart; before anything
// can end the program abruptly.
void PrepareAbruptEnd();
// Runs the action of SetAbruptEndAction and ends the process at once with the code,
// from any thread. Only the first abrupt end goes on; a later one waits for it, and one
// that comes after the program's own exit has begun returns.
void EndAbruptly(int exit_code);
// The signals that ask us to end, for a wait that lets them in only while it waits.
sigset_t EndSignals();
// Takes a message that the sequencer posted to itself; false for any other.
bool HandleSequencerMessage(const platform::Message& message);

}  // namespace zendrel::linux_os
