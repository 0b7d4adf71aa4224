#include "app/startup.h"
#include "platform/win32/command_line.h"

#include <windows.h>

// The screen saver's entry: the system starts it with its switches on the command line.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return zendrel::RunProgram(zendrel::win32::SplitCommandLine(GetCommandLineA()));
}
