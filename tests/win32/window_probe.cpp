// Asks Windows about one of the saver's windows, named by its X window (Wine keeps that
// in the window's "__wine_x11_whole_window" property):
//   position  prints "LEFT TOP" of the window, its frame included
//   enabled   prints 1 when the window takes input, 0 when it is disabled
//   close     posts it WM_CLOSE, which its close box and Alt+F4 end in
//   send-close  sends it WM_CLOSE, which reaches its window procedure past the loop
// Usage: zendrel-win32-window X_WINDOW position|enabled|close|send-close
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
  HANDLE x_window;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<Search*>(search);
  if (GetPropA(window, "__wine_x11_whole_window") != wanted->x_window) return TRUE;
  wanted->found = window;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zendrel-win32-window X_WINDOW position|enabled|close|send-close\n");
    return 2;
  }
  Search search{reinterpret_cast<HANDLE>(std::strtoul(argv[1], nullptr, 0)), nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) {
    std::fprintf(stderr, "zendrel-win32-window: no window for X window %s\n", argv[1]);
    return 1;
  }
  RECT rect;
  if (std::strcmp(argv[2], "position") == 0 && GetWindowRect(search.found, &rect)) {
    std::printf("%ld %ld\n", rect.left, rect.top);
  } else if (std::strcmp(argv[2], "enabled") == 0) {
    std::printf("%d\n", IsWindowEnabled(search.found) ? 1 : 0);
  } else if (std::strcmp(argv[2], "close") == 0) {
    if (!PostMessageA(search.found, WM_CLOSE, 0, 0)) return 1;
  } else if (std::strcmp(argv[2], "send-close") == 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(search.found, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return 1;
  } else {
    return 2;
  }
  return 0;
}
