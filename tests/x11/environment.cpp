/*
 * Gives tests a controlled process environment and file system, and undoes both when the objects
 * go out of scope. Variables return to their earlier state and scratch folders are deleted, while
 * setup steps that are checked and fail throw, which ends the test.
 */
#include "environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zendrel::test {

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before the change, since setenv may invalidate the pointer from getenv. An unset
  // variable leaves old_ empty, which the destructor tells apart from an empty value.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScratchFolder::ScratchFolder() {
  // A writable array, because mkdtemp puts the chosen name over the X's.
  char pattern[] = "/tmp/zendrel-x11-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code the removal does not throw for file system errors, which would end the
  // program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Folder(const std::string& name, unsigned mode, int uid) const {
  const std::string folder = path_ + "/" + name;
  std::filesystem::create_directories(folder);
  // The umask limits the mode at creation, so it is set afterwards.
  if (chmod(folder.c_str(), mode) != 0) throw std::runtime_error("chmod " + folder);
  if (uid >= 0 && chown(folder.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1)) != 0) {
    throw std::runtime_error("chown " + folder + " needs root");
  }
  return folder;
}

void ScratchFolder::WriteFile(const std::string& name, const std::string& text) const {
  const std::filesystem::path file = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

int NobodyUid() {
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr) throw std::runtime_error("no user nobody");
  return static_cast<int>(entry->pw_uid);
}

}  // namespace zendrel::test
