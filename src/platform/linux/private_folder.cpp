#include "platform/linux/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zendrel {

bool linux_os::IsPrivateFolder(const std::string& path) {
  // A trailing "/" would make lstat follow a link.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat status {};
  return !folder.empty() && lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

std::string linux_os::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/' || !IsPrivateFolder(runtime)) return {};
  return runtime;
}

std::string linux_os::PerUserFolderIn(const std::string& base) {
  const std::string folder = base + "/zendrel-saver-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) == 0) {
    // Ours since this moment; the umask may have taken bits that it needs.
    chmod(folder.c_str(), 0700);
  } else if (errno != EEXIST) {
    return {};
  }
  return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

int linux_os::OpenLockFile(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return -1;
  // Another user's folder, or one that others may write to, could hold the lock for us.
  const std::string runtime = RuntimeFolder();
  const std::string path = !runtime.empty() ? runtime + "/" + name + ".lock"
                                            : "/tmp/" + name + "-" + std::to_string(geteuid()) + ".lock";
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (file < 0) return -1;
  // Only a file of ours may decide: in /tmp anyone can put one under that name first.
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
    close(file);
    return -1;
  }
  return file;
}

}  // namespace zendrel
