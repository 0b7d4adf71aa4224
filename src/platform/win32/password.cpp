#include "platform/win32/win32_state.h"

#include <memory>
#include <new>
#include <string>

// The system's screen-saver password: whether one is asked for is a registry value, the
// question is PASSWORD.CPL's dialog and the change is MPR.DLL's.
namespace zendrel {

namespace {

using platform::PasswordSetting;

using VerifyScreenSavePwdFunction = BOOL(WINAPI*)(HWND);
using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

// An empty secret has its page too.
std::size_t PagedSize(std::size_t size) { return size == 0 ? 1 : size; }

constexpr const char* kCheckUnavailable =
    "Windows asks for the screen-saver password with a dialog of its own";

// Opened without creating it: full access first, then read access.
HKEY OpenDesktopKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key) ==
      ERROR_SUCCESS) {
    return key;
  }
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    return key;
  }
  return nullptr;
}

// Function pointers of a library's exports come back as FARPROC.
template <typename Function>
Function Entry(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

class MprPasswordChange : public platform::PasswordChangeService {
 public:
  explicit MprPasswordChange(HMODULE library) : library_(library) {}
  ~MprPasswordChange() override { FreeLibrary(library_); }
  MprPasswordChange(const MprPasswordChange&) = delete;
  MprPasswordChange& operator=(const MprPasswordChange&) = delete;

  // The handle has been read by now, whether the entry is there or not.
  void ChangePassword(std::intptr_t parent_window) override {
    const auto change = Entry<PwdChangePasswordFunction>(library_, "PwdChangePasswordA");
    if (change == nullptr) return;
    change("SCRSAVE", reinterpret_cast<HWND>(parent_window), 0, 0);
  }

 private:
  HMODULE library_;
};

}  // namespace

PasswordSetting platform::ReadPasswordSetting() {
  const HKEY key = OpenDesktopKey();
  if (key == nullptr) return PasswordSetting::kNoKey;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG result = RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Only a 32-bit integer counts; a text or any other type cannot be read as one.
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) {
    return PasswordSetting::kUnreadable;
  }
  return value == 0 ? PasswordSetting::kOff : PasswordSetting::kOn;
}

bool platform::HasPasswordDialog() { return true; }

// Where the system has no check to ask (no PASSWORD.CPL, or one without the entry),
// the saver closes as it would after a right answer.
bool platform::VerifyPassword(WindowHandle saver_window) {
  const HMODULE library = LoadLibraryA((win32::SystemFolder() + "PASSWORD.CPL").c_str());
  if (library == nullptr) return true;
  bool right = true;
  if (const auto verify = Entry<VerifyScreenSavePwdFunction>(library, "VerifyScreenSavePwd")) {
    right = verify(win32::ToHwnd(saver_window)) != FALSE;
  }
  FreeLibrary(library);
  return right;
}

std::string platform::PasswordUserName() {
  char name[257];
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) && size > 0 ? std::string(name, size - 1) : std::string();
}

// The saver's own prompt is never shown here (HasPasswordDialog): a check that is
// started anyway ends in an error that says why.
std::uint32_t platform::StartPasswordCheck(const char*, std::size_t, WindowHandle notify) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return 0;  // no window of ours to tell
  const std::uint32_t number = ++display->password_checks;
  PostMessage(Message{notify, WM_PASSWORDCHECKED,
                      static_cast<std::uintptr_t>(PasswordVerdict::kError),
                      static_cast<std::intptr_t>(number)});
  return number;
}

std::string platform::PasswordCheckError(std::uint32_t check) {
  const win32::DisplayState* display = win32::Display();
  return display && check != 0 && check <= display->password_checks ? kCheckUnavailable
                                                                     : std::string();
}

std::vector<std::string> platform::PasswordCheckMessages(std::uint32_t) { return {}; }

void platform::WipeSecret(void* bytes, std::size_t size) { SecureZeroMemory(bytes, size); }

// Locked in the working set where the process may lock that much; else plain pages.
platform::SecretBuffer::SecretBuffer(std::size_t size) : size_(size) {
  void* pages = VirtualAlloc(nullptr, PagedSize(size_), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  VirtualLock(pages, PagedSize(size_));
  bytes_ = static_cast<char*>(pages);
}

platform::SecretBuffer::~SecretBuffer() {
  SecureZeroMemory(bytes_, size_);
  VirtualUnlock(bytes_, PagedSize(size_));
  VirtualFree(bytes_, 0, MEM_RELEASE);
}

// Windows writes no dump of a crashed program unless the machine is set up for that, and
// another program needs the user's debug rights to read this one: nothing to turn off.
void platform::GuardSecrets() {}

std::unique_ptr<platform::PasswordChangeService> platform::OpenPasswordChangeService() {
  const HMODULE library = LoadLibraryA((win32::SystemFolder() + "MPR.DLL").c_str());
  if (library == nullptr) return nullptr;
  return std::make_unique<MprPasswordChange>(library);
}

}  // namespace zendrel
