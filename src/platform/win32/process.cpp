#include "platform/win32/win32_state.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/command_line.h"

namespace zendrel {

namespace {

using platform::InstanceLock;

// Taken before the display opens and held until they are let go or the process ends,
// not the display's: the system releases them with the process. By name.
std::map<std::string, HANDLE> g_held;

std::string Failure(const char* what, const std::string& path, DWORD error) {
  return std::string(what) + " " + path + ": " + win32::SystemErrorText(error);
}

HANDLE OpenToWrite(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

InstanceLock platform::AcquireInstanceLock(const std::string& name) {
  if (g_held.count(name) != 0) return InstanceLock::kAcquired;
  const HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
  if (semaphore == nullptr) return InstanceLock::kUnavailable;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(semaphore);
    return InstanceLock::kAlreadyRunning;
  }
  g_held.emplace(name, semaphore);
  return InstanceLock::kAcquired;
}

// The name goes with its last handle: the next CreateSemaphoreA makes it anew.
void platform::ReleaseInstanceLock(const std::string& name) {
  const auto held = g_held.find(name);
  if (held == g_held.end()) return;
  CloseHandle(held->second);
  g_held.erase(held);
}

// main's arguments are the C runtime's split: ours come from the line itself.
std::vector<std::string> platform::CommandLineArguments(int, char**) {
  return win32::SplitCommandLine(GetCommandLineA());
}

bool platform::AnswersHelpAndVersion() { return false; }

// The program starts no helper processes of its own here.
std::optional<int> platform::RunHelperProcess(int, char**) { return std::nullopt; }

// Nothing waits for the program to end: the info screen shows in the saver's process.
bool platform::ShowInfoScreenApart(std::uint32_t) { return false; }
std::optional<std::uint32_t> platform::InfoScreenApartRequest() { return std::nullopt; }
void platform::InfoScreenShowsApart() {}

std::string platform::ExecutableName() {
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string full(path, length < sizeof path ? length : 0);
  const std::size_t slash = full.find_last_of("\\/");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::string platform::TempPath() {
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof path, path);
  if (length == 0 || length >= sizeof path) return {};
  std::string folder(path, length);
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// A link at the path is opened as itself, so that it is found and left alone. The music
// is written again at every show while the player of the last one still holds it.
std::string platform::WriteWholeFile(const std::string& path, const void* bytes, std::size_t size) {
  HANDLE file = OpenToWrite(path);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION &&
      win32::CloseMciDevicesOn(path)) {
    file = OpenToWrite(path);
  }
  if (file == INVALID_HANDLE_VALUE) return Failure("Cannot create", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(file);
    return Failure("Will not write over", path, ERROR_ACCESS_DENIED);
  }
  if (!SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return Failure("Cannot empty", path, error);
  }
  const char* next = static_cast<const char*>(bytes);
  for (std::size_t left = size; left > 0;) {
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) {
      const DWORD error =
          written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError();
      CloseHandle(file);
      return Failure("Cannot write", path, error);
    }
    next += written;
    left -= written;
  }
  if (!CloseHandle(file)) return Failure("Cannot close", path, GetLastError());
  return {};
}

// The music's file is deleted at the end while its player still holds it.
void platform::DeleteFileQuietly(const std::string& path) {
  if (!DeleteFileA(path.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION &&
      win32::CloseMciDevicesOn(path)) {
    DeleteFileA(path.c_str());
  }
}

}  // namespace zendrel
