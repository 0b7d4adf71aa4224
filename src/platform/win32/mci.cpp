/*
 * Drives MIDI playback with MCI commands and hands back MCI's own error number, where 0 is success
 * and MciErrorText puts the others into words. A successful MciOpen notes the file's full path
 * under its device id in the display state, and MciClose takes the note away. CloseMciDevicesOn
 * searches these notes to free a file, so a device opened or closed by another route would put
 * them out of step.
 */
#include "platform/win32/win32_state.h"

#include <string>
#include <vector>

// The system's MIDI sequencer through MCI. Its notifications come as MM_MCINOTIFY to the
// window given, with the outcome in wParam and the device in lParam, as the seam has them.
namespace zendrel {

namespace {

std::string FullPath(const std::string& path) {
  char full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // On a short buffer the call returns the size it needs, not a length written: then, as on
  // failure, the path stays as given.
  return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

DWORD_PTR CallbackOf(platform::WindowHandle window) {
  return reinterpret_cast<DWORD_PTR>(win32::ToHwnd(window));
}

DWORD NotifyFlag(bool notify) { return notify ? MCI_NOTIFY : 0; }

// MCI_WAIT has the answer in dwReturn by the time the call returns. The value is written on
// failure too, so callers test the error first.
std::uint32_t Status(platform::MciDevice device, DWORD item, DWORD_PTR& value) {
  MCI_STATUS_PARMS status{};
  status.dwItem = item;
  const MCIERROR error = mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&status));
  value = status.dwReturn;
  return error;
}

}  // namespace

// No device type: the system chooses the device from the file.
std::uint32_t platform::MciOpen(const std::string& element, WindowHandle window, bool notify,
                                MciDevice& device) {
  MCI_OPEN_PARMSA open{};
  open.dwCallback = CallbackOf(window);
  open.lpstrElementName = element.c_str();
  const MCIERROR error =
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT | NotifyFlag(notify),
                      reinterpret_cast<DWORD_PTR>(&open));
  // On failure the caller's device is left as it was and nothing is noted.
  if (error == 0) {
    device = open.wDeviceID;
    win32::DisplayState* display = win32::Display();
    if (display) display->mci_files[device] = FullPath(element);
  }
  return error;
}

std::uint32_t platform::MciClose(MciDevice device) {
  MCI_GENERIC_PARMS close{};
  const MCIERROR error =
      mciSendCommandA(device, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
  win32::DisplayState* display = win32::Display();
  if (error == 0 && display) display->mci_files.erase(device);
  return error;
}

// The player that owned such a device finds it closed when it closes it itself.
bool win32::CloseMciDevicesOn(const std::string& path) {
  const DisplayState* display = Display();
  if (display == nullptr) return false;
  const std::string full = FullPath(path);
  // Collected first, closed after: MciClose erases from mci_files, which would invalidate the
  // iterator of a loop still running over it.
  std::vector<platform::MciDevice> holding;
  for (const auto& [device, file] : display->mci_files) {
    // Windows file names ignore case, so the comparison does too.
    if (lstrcmpiA(file.c_str(), full.c_str()) == 0) holding.push_back(device);
  }
  for (const platform::MciDevice device : holding) platform::MciClose(device);
  return !holding.empty();
}

std::uint32_t platform::MciIsPlaying(MciDevice device, bool& playing) {
  DWORD_PTR mode = 0;
  const std::uint32_t error = Status(device, MCI_STATUS_MODE, mode);
  if (error == 0) playing = mode == MCI_MODE_PLAY;
  return error;
}

// At the end means position equals length: 480 of 480 is, 479 is not. The first query that fails
// gives the error and leaves at_end untouched.
std::uint32_t platform::MciAtEnd(MciDevice device, bool& at_end) {
  DWORD_PTR position = 0, length = 0;
  std::uint32_t error = Status(device, MCI_STATUS_POSITION, position);
  if (error == 0) error = Status(device, MCI_STATUS_LENGTH, length);
  if (error == 0) at_end = position == length;
  return error;
}

std::uint32_t platform::MciSeekToStart(MciDevice device) {
  MCI_SEEK_PARMS seek{};
  return mciSendCommandA(device, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT,
                         reinterpret_cast<DWORD_PTR>(&seek));
}

std::uint32_t platform::MciPlay(MciDevice device, WindowHandle window, bool notify) {
  MCI_PLAY_PARMS play{};
  play.dwCallback = CallbackOf(window);
  // Without MCI_WAIT this returns once playing has begun; with notify, the window hears of the end
  // later.
  return mciSendCommandA(device, MCI_PLAY, NotifyFlag(notify), reinterpret_cast<DWORD_PTR>(&play));
}

std::uint32_t platform::MciStop(MciDevice device, WindowHandle window, bool notify) {
  MCI_GENERIC_PARMS stop{};
  stop.dwCallback = CallbackOf(window);
  return mciSendCommandA(device, MCI_STOP, MCI_WAIT | NotifyFlag(notify),
                         reinterpret_cast<DWORD_PTR>(&stop));
}

std::string platform::MciErrorText(std::uint32_t error) {
  char text[MAXERRORLENGTH] = {};
  // A number the system has no text for still gets a message that names it.
  if (mciGetErrorStringA(error, text, sizeof text) && text[0] != '\0') return text;
  return "The MIDI sequencer failed (MCI error " + std::to_string(error) + ")";
}

}  // namespace zendrel
