// A stand-in for the Windows display settings' preview: makes a visible window of its own,
// starts the saver with "/p <HWND>" (the handle as an unsigned decimal, as the control
// panel passes it), prints the handle, and hides the window when a line "hide" comes on
// standard input. It then waits for the saver and prints "exit N" with its exit code.
// Usage: zendrel-win32-preview-host SAVER.scr WxH
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr UINT kHideMessage = WM_APP + 1;
// Away from the corner, so that a screenshot tells the window from the desktop.
constexpr int kLeft = 40;
constexpr int kTop = 30;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    // The saver draws the picture; the host only takes the paint off the queue.
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Reads standard input on its own thread, so that the window keeps answering.
DWORD WINAPI ReadCommands(LPVOID window) {
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::string(line).rfind("hide", 0) == 0) {
      PostMessageA(static_cast<HWND>(window), kHideMessage, 0, 0);
    }
  }
  return 0;
}

int Fail(const char* what) {
  std::fprintf(stderr, "zendrel-win32-preview-host: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 3 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 ||
      height <= 0) {
    std::fprintf(stderr, "usage: zendrel-win32-preview-host SAVER.scr WxH\n");
    return 2;
  }
  // Lines end in a bare line feed, as the test script reads them.
  _setmode(_fileno(stdout), _O_BINARY);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = "ZendrelPreviewHost";
  if (RegisterClassA(&window_class) == 0) return Fail("cannot register the window class");
  // A popup has no frame: its window rectangle is its client area, as with the settings'
  // preview control.
  const HWND window = CreateWindowExA(0, window_class.lpszClassName, "zendrel-preview-host",
                                      WS_POPUP | WS_VISIBLE, kLeft, kTop, width, height, nullptr,
                                      nullptr, instance, nullptr);
  if (window == nullptr) return Fail("cannot create the window");
  UpdateWindow(window);

  const auto handle = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
  std::string command = "\"" + std::string(argv[1]) + "\" /p " + std::to_string(handle);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("cannot start the saver");
  }
  CloseHandle(process.hThread);
  std::printf("%lu\n", handle);
  std::fflush(stdout);

  const HANDLE reader = CreateThread(nullptr, 0, ReadCommands, window, 0, nullptr);
  if (reader == nullptr) return Fail("cannot start the command reader");
  CloseHandle(reader);

  // Messages go on until the saver has ended.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) break;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == kHideMessage) {
        ShowWindow(window, SW_HIDE);
        std::printf("hidden\n");
        std::fflush(stdout);
      }
      DispatchMessageA(&message);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::printf("exit %lu\n", code);
  std::fflush(stdout);
  DestroyWindow(window);
  return 0;
}
