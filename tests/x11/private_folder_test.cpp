// Where the instance lock and the music file go: only into folders that nobody else can
// write to, so that another user can neither hold our lock nor have us delete a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "environment.h"
#include "platform/platform.h"
#include "platform/linux/private_folder.h"

namespace zendrel {
namespace {

// Checks which folders count as private, and what follows for the places chosen by that rule: the
// runtime folder, the per-user folder, the temp path and the instance lock. Folders builds fit and
// unfit candidates in a scratch folder, and the tests run tables over them with XDG_RUNTIME_DIR or
// TMPDIR set for one case at a time. The fallbacks lie in the real /tmp under names that carry the
// effective user id, so those tests touch state outside the scratch folder.
std::string Uid() { return std::to_string(geteuid()); }

bool IsOursWithMode0700(const std::string& path) {
  // lstat does not follow a link, so a link to a fit folder fails the type check. The mask takes
  // in the sticky and set-id bits: 01700 is not 0700.
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

// The folders that the fixtures below make, by what makes them unfit or fit.
struct Folders {
  // Must stay the first member: the initialisers below run in declaration order and use it.
  test::ScratchFolder scratch;
  std::string ours = scratch.Folder("ours", 0700);
  std::string open = scratch.Folder("open", 0755);
  std::string shared = scratch.Folder("shared", 01777);
  std::string sticky_private = scratch.Folder("sticky", 01700);
  std::string someone_elses = scratch.Folder("someone-elses", 0700, test::NobodyUid());
  // This and the next member are just paths until the constructor body creates what they name.
  std::string link = scratch.Path() + "/link";
  std::string file = scratch.Path() + "/file";
  Folders() {
    std::filesystem::create_directory_symlink(ours, link);
    scratch.WriteFile("file", "");
    // With the mode of a fit folder, the file can be turned down for its type alone.
    chmod(file.c_str(), 0700);
  }
};

// The link is tried with a trailing slash too, because lstat then follows it and would see the
// private folder behind it.
TEST(PrivateFolder, OnlyARealFolderOfOursWithMode0700) {
  const Folders f;
  const struct {
    std::string path;
    bool is_private;
  } cases[] = {
      {f.ours, true},
      {f.ours + "/", true},
      {f.open, false},
      {f.shared, false},
      {f.sticky_private, false},
      {f.someone_elses, false},
      {f.link, false},
      {f.link + "/", false},
      {f.file, false},
      {f.scratch.Path() + "/missing", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(linux_os::IsPrivateFolder(c.path), c.is_private) << c.path;
}

TEST(PrivateFolder, RuntimeFolderIsUsedOnlyWhenPrivate) {
  const Folders f;
  const struct {
    std::optional<std::string> runtime;
    bool used;
  } cases[] = {
      {f.ours, true},       {f.open, false}, {f.shared, false}, {f.someone_elses, false},
      {f.link, false},      {"ours", false},  // relative
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
    // The folder comes back exactly as the variable spells it, or as an empty string when refused.
    // The optional is dereferenced just for rows marked used, and the unset row is not one of
    // them.
    EXPECT_EQ(linux_os::RuntimeFolder(), c.used ? *c.runtime : "") << c.runtime.value_or("unset");
  }
}

TEST(PrivateFolder, PerUserFolderIsMadePrivateOrRefused) {
  test::ScratchFolder base;
  const std::string folder = base.Path() + "/zendrel-saver-" + Uid();
  // Missing: made with mode 0700, whatever the umask.
  const mode_t old_umask = umask(0777);
  // Under umask 0777 a plain mkdir would leave mode 0000, so the mode has to be set apart from the
  // creation.
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path()), folder + "/");
  umask(old_umask);
  EXPECT_TRUE(IsOursWithMode0700(folder));
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path()), folder + "/");  // and found again

  // Made by someone else first, or left open, or a link: refused, and left as it is.
  std::filesystem::remove_all(folder);
  base.Folder("zendrel-saver-" + Uid(), 0700, test::NobodyUid());
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path()), "");
  std::filesystem::remove_all(folder);
  base.Folder("zendrel-saver-" + Uid(), 0777);
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path()), "");
  // Still 0777: refusing an open folder must not tighten it either.
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::all);
  std::filesystem::remove_all(folder);
  // The target is itself ours with mode 0700, so the link is the sole reason to refuse.
  std::filesystem::create_directory_symlink(base.Folder("elsewhere", 0700), folder);
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path()), "");
  EXPECT_EQ(linux_os::PerUserFolderIn(base.Path() + "/missing"), "");
}

// An absolute TMPDIR wins even with mode 0755, as it is not held to the private rule; a relative
// one is passed over. The result ends in one slash, whether or not the variable had it.
TEST(TempPath, TmpdirThenAPrivateRuntimeFolderThenOursInTmp) {
  const Folders f;
  const std::string per_user = "/tmp/zendrel-saver-" + Uid() + "/";
  const struct {
    std::optional<std::string> tmpdir, runtime;
    std::string expected;
  } cases[] = {
      {f.open, f.ours, f.open + "/"},  // the user's own choice
      {f.ours + "/", f.open, f.ours + "/"},
      {std::nullopt, f.ours, f.ours + "/"},
      {"relative", f.ours, f.ours + "/"},
      {std::nullopt, f.open, per_user},
      {std::nullopt, f.shared, per_user},
      {std::nullopt, f.someone_elses, per_user},
      {std::nullopt, f.link, per_user},
      {std::nullopt, std::nullopt, per_user},
  };
  for (const auto& c : cases) {
    test::ScopedVariable tmpdir("TMPDIR", c.tmpdir);
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(platform::TempPath(), c.expected)
        << c.tmpdir.value_or("unset") << " " << c.runtime.value_or("unset");
  }
  EXPECT_TRUE(IsOursWithMode0700(per_user));
}

// Holds name.lock in folder through a descriptor of its own, as another process would.
class HeldLock {
 public:
  // flock ties the lock to this opening of the file, so a second open in the same process
  // conflicts just as one in another process would. LOCK_NB makes a lock that is already taken
  // fail at once instead of hanging the test.
  explicit HeldLock(const std::string& path)
      : file_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(file_, 0) << path;
    EXPECT_EQ(flock(file_, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldLock() { close(file_); }
  // A copy would close the same descriptor twice.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int file_;
};

TEST(InstanceLock, HeldLockCountsOnlyInAPrivateRuntimeFolder) {
  const Folders f;
  const struct {
    const char* what;
    std::string runtime;
    platform::InstanceLock expected;
  } cases[] = {
      {"private", f.ours, platform::InstanceLock::kAlreadyRunning},
      {"open to all", f.shared, platform::InstanceLock::kAcquired},
      {"mode 0755", f.open, platform::InstanceLock::kAcquired},
      {"someone else's", f.someone_elses, platform::InstanceLock::kAcquired},
      {"a link", f.link, platform::InstanceLock::kAcquired},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A name of its own for each case: the process keeps every lock it took.
    const std::string name = "zendrel-test-" + std::to_string(getpid()) + "-" + std::to_string(n++);
    // The lock is held in the unfit folders as well, so kAcquired there shows that the folder was
    // passed over, not that its lock was free.
    const HeldLock other(c.runtime + "/" + name + ".lock");
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(platform::AcquireInstanceLock(name), c.expected) << c.what;
    const std::string fallback = "/tmp/" + name + "-" + Uid() + ".lock";
    // The fallback lock file in /tmp must appear exactly when the runtime folder was refused.
    EXPECT_EQ(std::filesystem::exists(fallback), c.expected == platform::InstanceLock::kAcquired)
        << c.what;
    std::filesystem::remove(fallback);
  }
}

}  // namespace
}  // namespace zendrel
