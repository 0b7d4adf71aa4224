// The music file is written only where it is a file of ours or none: never through a
// link, never over another user's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace zendrel
