#pragma once

#include <optional>
#include <string>

namespace zendrel::test {

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh folder of its own under /tmp for one test, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // A folder in it with exactly this mode, owned by uid (-1: by us).
  std::string Folder(const std::string& name, unsigned mode, int uid = -1) const;
  void WriteFile(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

// The uid of the user "nobody", someone else than us.
int NobodyUid();

}  // namespace zendrel::test
