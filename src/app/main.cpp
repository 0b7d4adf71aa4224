#include "app/startup.h"
#include "platform/platform.h"

// Both programs start here: on Windows, the C runtime's start-up of a GUI program calls
// main too.
int main(int argc, char** argv) {
  // Before anything of the program: a process that only checks the sound output.
  zendrel::platform::AnswerSoundCheckIfAsked(argc, argv);
  return zendrel::RunProgram(zendrel::platform::CommandLineArguments(argc, argv));
}
