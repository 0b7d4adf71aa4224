#include "app/startup.h"
#include "platform/win32/win32_state.h"

// The screen saver's entry: the system starts it with its switches on the command line.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return zendrel::RunProgram(zendrel::win32::SplitCommandLine(GetCommandLineA()));
}
