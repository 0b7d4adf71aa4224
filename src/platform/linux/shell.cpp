#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "platform/platform.h"

extern char** environ;

namespace zendrel {

// The desktop's default program for an address is xdg-open's to choose. It is started
// directly, the address one argument of its own, so that nothing in the address can
// make it do anything but open that address; it is waited for on the side, so that it
// leaves no zombie behind and the loop never waits for a browser.
void platform::ShellOpen(WindowHandle, const std::string& address) {
  std::string program = "xdg-open";
  char* arguments[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ) != 0) return;
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
}

}  // namespace zendrel
