// The music file is written only where it is a file of ours or none: never through a
// link, never over another user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "environment.h"
#include "platform/platform.h"

namespace zendrel {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WholeFile, WrittenOverAnOlderLongerFileOfOursWithMode0600WhenNew) {
  test::ScratchFolder scratch;
  const std::string fresh = scratch.Path() + "/fresh.mid";
  EXPECT_EQ(platform::WriteWholeFile(fresh, "abc", 3), "");
  EXPECT_EQ(Contents(fresh), "abc");
  struct stat status {};
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  scratch.WriteFile("old.mid", std::string(5000, 'x'));
  const std::string old = scratch.Path() + "/old.mid";
  EXPECT_EQ(platform::WriteWholeFile(old, "abc", 3), "");
  EXPECT_EQ(Contents(old), "abc");
}

TEST(WholeFile, RefusedThroughALinkOrOverAnotherUsersFile) {
  test::ScratchFolder scratch;
  scratch.WriteFile("target", "keep");
  const std::string target = scratch.Path() + "/target";
  const std::string link = scratch.Path() + "/link.mid";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_NE(platform::WriteWholeFile(link, "abc", 3), "");
  EXPECT_EQ(Contents(target), "keep");

  scratch.WriteFile("theirs.mid", "theirs");
  const std::string theirs = scratch.Path() + "/theirs.mid";
  ASSERT_EQ(chown(theirs.c_str(), static_cast<uid_t>(test::NobodyUid()), static_cast<gid_t>(-1)), 0);
  const std::string error = platform::WriteWholeFile(theirs, "abc", 3);
  EXPECT_NE(error, "");
  EXPECT_NE(error.find(theirs), std::string::npos) << error;
  EXPECT_EQ(Contents(theirs), "theirs");
}

// At the end only the file this run wrote goes: not another user's file that was there
// and was refused, nor one that took the written file's place since.
TEST(WholeFile, OnlyTheFileThisRunWroteIsDeleted) {
  test::ScratchFolder scratch;
  const std::string ours = scratch.Path() + "/tmp.mid";
  ASSERT_EQ(platform::WriteWholeFile(ours, "abc", 3), "");
  platform::DeleteFileQuietly(ours);
  EXPECT_FALSE(std::filesystem::exists(ours));

  scratch.WriteFile("theirs.mid", "theirs");
  const std::string theirs = scratch.Path() + "/theirs.mid";
  ASSERT_EQ(chown(theirs.c_str(), static_cast<uid_t>(test::NobodyUid()), static_cast<gid_t>(-1)), 0);
  EXPECT_NE(platform::WriteWholeFile(theirs, "abc", 3), "");
  platform::DeleteFileQuietly(theirs);
  EXPECT_EQ(Contents(theirs), "theirs");

  const std::string replaced = scratch.Path() + "/replaced.mid";
  ASSERT_EQ(platform::WriteWholeFile(replaced, "abc", 3), "");
  // Made while the written one still exists, so that it cannot take its inode number.
  scratch.WriteFile("another.mid", "another");
  ASSERT_EQ(rename((scratch.Path() + "/another.mid").c_str(), replaced.c_str()), 0);
  platform::DeleteFileQuietly(replaced);
  EXPECT_EQ(Contents(replaced), "another");
}

// A FIFO that nobody reads fails the write at once instead of holding it up.
TEST(WholeFile, FifoThatNobodyReadsFailsAtOnce) {
  test::ScratchFolder scratch;
  const std::string fifo = scratch.Path() + "/tmp.mid";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_NE(platform::WriteWholeFile(fifo, "abc", 3), "");
}

}  // namespace
}  // namespace zendrel
