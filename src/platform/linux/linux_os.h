#pragma once

#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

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
// A helper process's answer, read until it closes the pipe. False when the limit passed
// first or the program was asked to end; the request stays for the loop either way.
bool ReadAnswer(int fd, std::string& reply, int limit_ms);
// The program's environment with one variable set anew: for a helper process.
class EnvironmentWith {
 public:
  EnvironmentWith(std::string_view variable, const std::string& value);
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> variables_;
  std::vector<char*> pointers_;
};
// Takes a message that the sequencer posted to itself; false for any other.
bool HandleSequencerMessage(const platform::Message& message);

}  // namespace zendrel::linux_os
