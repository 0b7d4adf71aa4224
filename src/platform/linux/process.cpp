#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_driver.h"
#include "platform/platform.h"
#include "platform/linux/info_screen_apart.h"
#include "platform/linux/linux_os.h"
#include "platform/linux/pam_check.h"
#include "platform/linux/private_folder.h"
#include "platform/linux/sound_check.h"

extern char** environ;

namespace zendrel {

namespace {

using platform::InstanceLock;

// The variable's value when it is an absolute path; relative ones would depend on the
// folder the saver was started in.
const char* AbsolutePathIn(const char* variable) {
  const char* value = std::getenv(variable);
  return value && value[0] == '/' ? value : nullptr;
}

std::string WithSlash(std::string path) {
  if (path.back() != '/') path += '/';
  return path;
}

// Their files stay open until they are let go or the process ends.
struct HeldLock {
  std::string name;
  int file;
};
std::vector<HeldLock> g_held_locks;

std::vector<HeldLock>::iterator HeldLockNamed(const std::string& name) {
  return std::find_if(g_held_locks.begin(), g_held_locks.end(),
                      [&name](const HeldLock& held) { return held.name == name; });
}

// The files that WriteWholeFile wrote, by path: only those are this run's to delete.
// An abrupt end deletes them from another thread, maybe while the GUI thread does too.
struct WrittenFile {
  std::string path;
  dev_t device;
  ino_t inode;
};
std::mutex g_written_lock;
std::vector<WrittenFile> g_written;

}  // namespace

InstanceLock platform::AcquireInstanceLock(const std::string& name) {
  if (HeldLockNamed(name) != g_held_locks.end()) return InstanceLock::kAcquired;
  const int file = linux_os::OpenLockFile(name);
  if (file < 0) return InstanceLock::kUnavailable;
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(file);
    return error == EWOULDBLOCK ? InstanceLock::kAlreadyRunning : InstanceLock::kUnavailable;
  }
  g_held_locks.push_back(HeldLock{name, file});
  return InstanceLock::kAcquired;
}

void platform::ReleaseInstanceLock(const std::string& name) {
  const auto held = HeldLockNamed(name);
  if (held == g_held_locks.end()) return;
  close(held->file);
  g_held_locks.erase(held);
}

linux_os::EnvironmentWith::EnvironmentWith(std::string_view variable, const std::string& value) {
  const std::string prefix = std::string(variable) + "=";
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) variables_.emplace_back(*entry);
  }
  variables_.push_back(prefix + value);
  for (std::string& entry : variables_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

// The display system is the platform's choice, made before the program reads its switch.
std::vector<std::string> platform::CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  NameDisplayDriver(TakeBackendArguments(arguments));
  return arguments;
}

bool platform::AnswersHelpAndVersion() { return true; }

// XScreenSaver runs its display modes in a window it names.
bool platform::HostsInDaemonWindows() { return true; }

std::optional<int> platform::RunHelperProcess(int argc, char** argv) {
  linux_os::AnswerSoundCheckIfAsked(argc, argv);
  linux_os::NoteInfoScreenRequest(argc, argv);
  if (argc != 1 || argv[0] != linux_os::kPasswordCheckName) return std::nullopt;
  return linux_os::RunPasswordCheck();
}

// The name it was started by, as Windows gives it: a link's name, not its target's.
std::string platform::ExecutableName() { return program_invocation_short_name; }

std::string platform::TempPath() {
  // $TMPDIR is the user's own choice; the fallbacks must be folders that only we can use.
  if (const char* tmpdir = AbsolutePathIn("TMPDIR")) return WithSlash(tmpdir);
  const std::string runtime = linux_os::RuntimeFolder();
  if (!runtime.empty()) return WithSlash(runtime);
  return linux_os::PerUserFolderIn("/tmp");
}

std::string platform::WriteWholeFile(const std::string& path, const void* bytes,
                                     std::size_t size) {
  const auto failure = [&path](const char* what) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
  };
  // Held from the open to the note, so that an abrupt end misses no file that this run
  // has begun to write.
  std::unique_lock<std::mutex> noting(g_written_lock);
  // Emptied only once it is known to be ours: a link or another user's file stays as it is,
  // and a FIFO that nobody reads fails at once rather than hold the open.
  const int file = open(path.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (file < 0) return failure("Cannot create");
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    close(file);
    errno = EPERM;
    return failure("Will not write over");
  }
  if (ftruncate(file, 0) != 0) {
    close(file);
    return failure("Cannot empty");
  }
  std::erase_if(g_written, [&path](const WrittenFile& written) { return written.path == path; });
  g_written.push_back(WrittenFile{path, status.st_dev, status.st_ino});
  noting.unlock();
  const char* next = static_cast<const char*>(bytes);
  for (std::size_t left = size; left > 0;) {
    const ssize_t written = write(file, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      close(file);
      return failure("Cannot write");
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  if (close(file) != 0) return failure("Cannot close");
  return {};
}

void platform::DeleteFileQuietly(const std::string& path) {
  const std::lock_guard<std::mutex> deleting(g_written_lock);
  const auto written = std::find_if(g_written.begin(), g_written.end(),
                                    [&path](const WrittenFile& file) { return file.path == path; });
  if (written == g_written.end()) return;
  struct stat status {};
  const bool same = lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_dev == written->device && status.st_ino == written->inode &&
                    status.st_uid == geteuid();
  if (same) unlink(path.c_str());
  g_written.erase(written);
}

}  // namespace zendrel
