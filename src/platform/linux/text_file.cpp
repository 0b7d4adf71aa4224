#include "platform/linux/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>

namespace zendrel {

namespace {

std::optional<std::string> ReadAll(int file) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(file, buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// Where the new version goes: the file itself, or the target of a link at its place.
bool ResolveTarget(const std::string& path, std::string& target) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    target = path;
    return errno == ENOENT;
  }
  if (!S_ISLNK(status.st_mode)) {
    target = path;
    return true;
  }
  // A dangling link has no target to write through to.
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return false;
  target = resolved;
  return true;
}

// A FIFO, a device or a folder is never opened for its text: reading one could wait
// without end. A name that is not there is left for the open to report.
bool NotThereOrRegular(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

struct OldFile {
  std::string text;
  mode_t mode = 0600;
  bool exists = false;
  uid_t owner = 0;
  gid_t group = 0;
};

bool ReadOldFile(const std::string& target, OldFile& old) {
  if (!NotThereOrRegular(target)) return false;
  // Not blocked by a FIFO that took the name's place since.
  const int file =
      open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) return errno == ENOENT;
  struct stat status {};
  // No write bit at all is the read-only mark, which holds for root as well.
  const bool writable = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                        (status.st_mode & 0222) != 0 &&
                        faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
  std::optional<std::string> text = writable ? ReadAll(file) : std::nullopt;
  close(file);
  if (!text) return false;
  old.text = std::move(*text);
  old.mode = status.st_mode & 07777;
  old.exists = true;
  old.owner = status.st_uid;
  old.group = status.st_gid;
  return true;
}

// A new file of ours beside the target, under a name that nobody else holds.
int CreateTemporary(const std::string& target, std::string& temporary) {
  static unsigned counter = 0;
  const std::size_t slash = target.rfind('/');
  const std::string stem = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int file =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// The file's new bytes and the old one's mode and owner, safely on the disk.
bool Fill(int file, const std::string& text, const OldFile& old) {
  if (!linux_os::WriteAll(file, text) || fsync(file) != 0) return false;
  struct stat status {};
  if (fstat(file, &status) != 0) return false;
  // The owner before the mode: a change of owner clears set-id bits.
  if (old.exists && (status.st_uid != old.owner || status.st_gid != old.group) &&
      fchown(file, old.owner, old.group) != 0) {
    return false;
  }
  return fchmod(file, old.mode) == 0;
}

void SyncFolderOf(const std::string& target) {
  const std::string folder = target.substr(0, target.rfind('/') + 1);
  const int file = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file < 0) return;
  fsync(file);
  close(file);
}

}  // namespace

bool linux_os::WriteAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(file, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::optional<std::string> linux_os::ReadFileText(const std::string& path) {
  if (!NotThereOrRegular(path)) return std::nullopt;
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> text =
      fstat(file, &status) == 0 && S_ISREG(status.st_mode) ? ReadAll(file) : std::nullopt;
  close(file);
  return text;
}

bool linux_os::EditFile(const std::string& path, const TextEdit& edit) {
  std::string target;
  OldFile old;
  if (!ResolveTarget(path, target) || !ReadOldFile(target, old)) return false;
  const std::optional<std::string> text = edit(old.text);
  if (!text) return false;

  std::string temporary;
  const int file = CreateTemporary(target, temporary);
  if (file < 0) return false;
  const bool filled = Fill(file, *text, old);
  if (close(file) != 0 || !filled || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // The new file is in place now; a failed sync of its folder cannot undo that.
  SyncFolderOf(target);
  return true;
}

}  // namespace zendrel
