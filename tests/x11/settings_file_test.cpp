// control.ini as the Linux build keeps it: our own INI editor on
// $XDG_CONFIG_HOME/zendrel-saver/control.ini that changes one value and keeps every other
// byte, and replaces the file whole or not at all.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "dialogs/settings.h"
#include "environment.h"
#include "platform/platform.h"
#include "platform/linux/text_file.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

// Drives the profile calls and the saver's own settings against real files, then compares the
// file's text, mode and owner and the names left in its folder. A Config gives a test its own
// folder and points XDG_CONFIG_HOME there; the free Write and Read find the file through that
// variable, while the Config members of similar use go to it directly, past the INI editor. Cases
// that need lower rights or a size limit run in a forked child through InChild, so the test
// process keeps its own. SoundOn is a global that SaveSettings stores and LoadSettings sets.
constexpr const char* kFile = "control.ini";
constexpr const char* kSection = "Zendrel_Saver";
constexpr const char* kKey = "sound";

// A config folder of its own for one test, with XDG_CONFIG_HOME pointing at it.
struct Config {
  // Each member below is built from those above it, so the order matters. The variable comes last
  // and is therefore destroyed first, while the folder it names still exists.
  test::ScratchFolder scratch;
  std::string home = scratch.Path() + "/config";
  // Just a path: neither this folder nor the one above it exists until a test or the code under
  // test makes it.
  std::string folder = home + "/zendrel-saver";
  std::string file = folder + "/control.ini";
  test::ScopedVariable xdg{"XDG_CONFIG_HOME", home};

  // Has to spell the same place as the file member, but relative to the scratch folder. Inside
  // this struct the name hides the free Write, which goes through the INI editor.
  void Write(const std::string& text) const { scratch.WriteFile("config/zendrel-saver/control.ini", text); }
  std::optional<std::string> Text() const { return linux_os::ReadFileText(file); }
  // The names in the folder, so that a temporary file left behind shows.
  std::set<std::string> Names(const std::string& path) const {
    // A set, because a directory iterator gives its entries in no fixed order.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

bool Write(const std::string& value) {
  return platform::WriteProfileString(kFile, kSection, kKey, value);
}
// A missing entry and a stored "off" look the same here, so tests that care about the difference
// compare the file's text as well.
std::string Read() { return platform::GetProfileString(kFile, kSection, kKey, "off"); }

// Looks at the path itself and not at what a link leads to. If lstat fails, the test is marked
// failed and the zeroed status gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

uid_t OwnerOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status.st_uid;
}

// The action's answer, run in a child process: as the user nobody (without root's
// right to write anywhere) or with the limits that setup puts on it.
::testing::AssertionResult InChild(const std::function<bool()>& action, bool expected,
                                   const std::function<bool()>& setup) {
  // A dropped user id or a lowered hard limit may not be recoverable, so both are applied to a
  // child that ends right after the action.
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  // The exit code carries the result: 0 for true, 1 for false, 2 when setup failed and the action
  // never ran. _exit skips destructors and exit handlers, so the child does not clean up the
  // scratch folder that its parent still uses.
  if (child == 0) _exit(!setup() ? 2 : action() ? 0 : 1);
  int status = 0;
  // A child killed by a signal is an error here and not a "false", so a crash cannot pass for an
  // expected refusal.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2) {
    return ::testing::AssertionFailure() << "the child could not run the action";
  }
  const bool answer = WEXITSTATUS(status) == 0;
  if (answer == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the action gave " << answer;
}

// The groups go first and the user id last: once setuid has given up root, setgroups and setgid
// would no longer be permitted.
bool BecomeNobody() {
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
         setuid(nobody->pw_uid) == 0;
}

// Rows without a write check reading alone, and their after text is not looked at. Added lines
// take the file's own line break, CRLF or LF. In the row with two sections of the same name, the
// first lacks the key, so "off" is added below other=1 there, the later sound=on stays, and the
// read gives "off".
TEST(SettingsFile, IniRulesOnRealFiles) {
  const struct {
    const char* what;
    std::optional<std::string> before;  // none: no file
    std::optional<std::string> write;   // the value written first, if any
    std::string after;                  // the file's text after that write
    std::string read;                   // what is read then, with the default "off"
  } cases[] = {
      {"no file", std::nullopt, std::nullopt, "", "off"},
      {"no section", "[Other]\nsound=on\n", std::nullopt, "", "off"},
      {"no key", "[Zendrel_Saver]\nother=on\n", std::nullopt, "", "off"},
      {"on", "[Zendrel_Saver]\nsound=on\n", std::nullopt, "", "on"},
      {"other case kept", "[Zendrel_Saver]\nsound=On\n", std::nullopt, "", "On"},
      {"blank after", "[Zendrel_Saver]\nsound=ON \n", std::nullopt, "", "ON"},
      {"blank before", "[Zendrel_Saver]\nsound= on\n", std::nullopt, "", "on"},
      {"blanks and tabs everywhere", " \t[ Zendrel_Saver ]\t\n\t sound \t= \ton\t \n",
       std::nullopt, "", "on"},
      {"names in any case", "[ZENDREL_SAVER]\nSound=on\n", std::nullopt, "", "on"},
      {"empty value", "[Zendrel_Saver]\nsound=\n", std::nullopt, "", ""},
      {"value with =", "[Zendrel_Saver]\nsound=a=b\n", std::nullopt, "", "a=b"},
      {"commented out", "[Zendrel_Saver]\n;sound=on\n", std::nullopt, "", "off"},
      {"outside any section", "sound=on\n[Zendrel_Saver]\n", std::nullopt, "", "off"},
      {"new file", std::nullopt, "on", "[Zendrel_Saver]\nsound=on\n", "on"},
      {"empty file", "", "off", "[Zendrel_Saver]\nsound=off\n", "off"},
      {"value changed alone, blanks kept", "[Zendrel_Saver]\n  sound = off  \n",
       "on", "[Zendrel_Saver]\n  sound = on  \n", "on"},
      {"empty value filled", "[Zendrel_Saver]\nsound=\n", "on", "[Zendrel_Saver]\nsound=on\n",
       "on"},
      {"name's case kept", "[ZENDREL_SAVER]\nSOUND=on\n", "off", "[ZENDREL_SAVER]\nSOUND=off\n",
       "off"},
      {"value with = written", "[Zendrel_Saver]\nsound=off\n", "a=b",
       "[Zendrel_Saver]\nsound=a=b\n", "a=b"},
      {"first of duplicate keys", "[Zendrel_Saver]\nsound=on\nsound=off\n", "x",
       "[Zendrel_Saver]\nsound=x\nsound=off\n", "x"},
      {"only the first of duplicate sections counts",
       "[Zendrel_Saver]\nother=1\n[X]\n[zendrel_saver]\nsound=on\n", "off",
       "[Zendrel_Saver]\nother=1\nsound=off\n[X]\n[zendrel_saver]\nsound=on\n", "off"},
      {"everything else kept, CRLF",
       "; the saver's settings\r\n[Desktop]\r\nWallpaper=lake.bmp\r\n\r\n[Zendrel_Saver]\r\n"
       "sound=off\r\n; after\r\n[Fonts]\r\nsound=loud\r\n",
       "on",
       "; the saver's settings\r\n[Desktop]\r\nWallpaper=lake.bmp\r\n\r\n[Zendrel_Saver]\r\n"
       "sound=on\r\n; after\r\n[Fonts]\r\nsound=loud\r\n",
       "on"},
      {"no final line break", "[Zendrel_Saver]\nsound=off", "on", "[Zendrel_Saver]\nsound=on",
       "on"},
      {"key added after the section's last entry",
       "[Zendrel_Saver]\nother=1\n\n; next\n[Next]\nk=v\n", "on",
       "[Zendrel_Saver]\nother=1\nsound=on\n\n; next\n[Next]\nk=v\n", "on"},
      {"key added to a section without entries", "[Zendrel_Saver]\n; nothing\n[Next]\n", "on",
       "[Zendrel_Saver]\nsound=on\n; nothing\n[Next]\n", "on"},
      {"key added, CRLF", "[Zendrel_Saver]\r\nother=1\r\n", "on",
       "[Zendrel_Saver]\r\nother=1\r\nsound=on\r\n", "on"},
      {"key added at the end without a final line break", "[Zendrel_Saver]\nother=1", "on",
       "[Zendrel_Saver]\nother=1\nsound=on", "on"},
      {"section added, CRLF", "[Desktop]\r\nWallpaper=lake.bmp\r\n", "on",
       "[Desktop]\r\nWallpaper=lake.bmp\r\n[Zendrel_Saver]\r\nsound=on\r\n", "on"},
      {"section added after a last line without a break", "; just a comment", "off",
       "; just a comment\n[Zendrel_Saver]\nsound=off\n", "off"},
      // As Windows' profile reader takes them.
      {"byte-order mark skipped", "\xEF\xBB\xBF[Zendrel_Saver]\r\nsound=on\r\n", std::nullopt,
       "", "on"},
      {"byte-order mark kept on writing", "\xEF\xBB\xBF[Zendrel_Saver]\r\nsound=on\r\n", "off",
       "\xEF\xBB\xBF[Zendrel_Saver]\r\nsound=off\r\n", "off"},
      {"quotes taken off", "[Zendrel_Saver]\nsound=\"on\"\n", std::nullopt, "", "on"},
      {"one pair of quotes only", "[Zendrel_Saver]\nsound=\"\"on\"\"\n", std::nullopt, "",
       "\"on\""},
      {"a lone quote kept", "[Zendrel_Saver]\nsound=\"on\n", std::nullopt, "", "\"on"},
      {"quoted value replaced whole", "[Zendrel_Saver]\nsound=\"on\"\n", "off",
       "[Zendrel_Saver]\nsound=off\n", "off"},
      {"a key is matched whole", "[Zendrel_Saver]\nsoundX=on\nsoun=on\n", std::nullopt, "",
       "off"},
      {"a section is matched whole", "[Zendrel_SaverX]\nsound=on\n[Zendrel]\nsound=on\n",
       std::nullopt, "", "off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row, so no row sees the file of the one before.
    const Config config;
    // Without a before text not even the folder exists, so the "new file" row also needs the write
    // to create the folders.
    if (c.before) config.Write(*c.before);
    if (c.write) {
      EXPECT_TRUE(Write(*c.write));
      EXPECT_EQ(config.Text(), c.after);
      // The exact set of names shows that a temporary file used for the replacement is gone again.
      EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
    }
    EXPECT_EQ(Read(), c.read);
  }
}

// A FIFO there would hold every mode up before any window: it reads as no file, and a
// save refuses it.
TEST(SettingsFile, FileThatIsNotARegularFileIsNeverRead) {
  const Config config;
  std::filesystem::create_directories(config.folder);
  ASSERT_EQ(mkfifo(config.file.c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits until a writer comes, so a reader that
  // skipped the type check would hang here rather than fail.
  EXPECT_EQ(Read(), "off");
  EXPECT_FALSE(Write("on"));
  struct stat status {};
  ASSERT_EQ(lstat(config.file.c_str(), &status), 0);
  // Renaming a new file over the path would have turned it into a regular file.
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
}

TEST(SettingsFile, SecondSaveOverwritesTheFirstAndLoadReadsIt) {
  const Config config;
  config.Write("[Desktop]\nx=1\n");
  // The value changes on every pass, so each save has something to replace.
  for (const bool on : {true, false, true}) {
    SoundOn = on;
    SaveSettings();
    // Set to the opposite first, so that a load which did nothing would be noticed.
    SoundOn = !on;
    LoadSettings();
    EXPECT_EQ(SoundOn, on);
  }
  // Three saves leave a single entry: the first adds the section at the end, the later ones change
  // its value in place.
  EXPECT_EQ(config.Text(), "[Desktop]\nx=1\n[Zendrel_Saver]\nsound=on\n");
}

// The file name must match exactly, case included and without any path. A write to another name
// fails, and a read gives back the caller's default.
TEST(SettingsFile, OnlyControlIniAndStorableEntriesAreWritten) {
  const Config config;
  config.Write("[Zendrel_Saver]\nsound=on\n");
  for (const char* file : {"other.ini", "Control.ini", "../control.ini", "zendrel-saver/control.ini",
                           "/etc/control.ini", ""}) {
    EXPECT_FALSE(platform::WriteProfileString(file, kSection, kKey, "off")) << file;
    EXPECT_EQ(platform::GetProfileString(file, kSection, kKey, "default"), "default") << file;
  }
  // Each of these would not read back as it was given. A line break in the value starts a new
  // line, so "on\nx=1" would add an entry x; blanks at the ends are trimmed; a key "a=b" would
  // split at its first equals sign into key a; and ";sound" would turn into a comment.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"Zendrel_Saver", "sound", "on\nx=1"}, {"Zendrel_Saver", "sound", "on\r"},
      {"Zendrel_Saver", "sound", " on"},     {"Zendrel_Saver", "sound", "on\t"},
      {"Zendrel_Saver", "", "on"},           {"Zendrel_Saver", "a=b", "on"},
      {"Zendrel_Saver", ";sound", "on"},     {"Zendrel_Saver", "[sound", "on"},
      {"Zendrel_Saver", " sound", "on"},     {"Zendrel]Saver", "sound", "on"},
      {"Zendrel\nSaver", "sound", "on"},     {" Zendrel_Saver", "sound", "on"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(platform::WriteProfileString(kFile, r.section, r.key, r.value))
        << "[" << r.section << "] " << r.key << "=" << r.value;
  }
  EXPECT_EQ(config.Text(), "[Zendrel_Saver]\nsound=on\n");
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
}

TEST(SettingsFile, ReadOnlyFileIsKeptAndSaveSettingsRaises) {
  const Config config;
  const std::string text = "; keep\n[Zendrel_Saver]\nsound=on\n";
  config.Write(text);
  // No write bit at all marks a file read-only, for root too, as Windows' attribute does.
  ASSERT_EQ(chmod(config.file.c_str(), 0444), 0);
  EXPECT_FALSE(Write("off"));
  // The opposite of what the file holds, so the load at the end of the test has to bring back true
  // from the untouched file.
  SoundOn = false;
  try {
    SaveSettings();
    ADD_FAILURE() << "SaveSettings did not raise";
  } catch (const Exception& error) {
    // The failed write reaches the caller as an exception whose text names the file.
    EXPECT_STREQ(error.what(), "Unable to write to control.ini");
  }
  EXPECT_EQ(config.Text(), text);
  EXPECT_EQ(ModeOf(config.file), 0444u);
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
  // A read-only file can still be loaded.
  LoadSettings();
  EXPECT_TRUE(SoundOn);
}

TEST(SettingsFile, WithoutRootTheFilesAndFoldersPermissionsDecide) {
  const Config config;
  ASSERT_EQ(chmod(config.scratch.Path().c_str(), 0755), 0);  // for nobody to reach it
  const std::string text = "[Zendrel_Saver]\nsound=on\n";
  config.Write(text);
  const int nobody = test::NobodyUid();
  const gid_t nobodys_group = getpwuid(static_cast<uid_t>(nobody))->pw_gid;
  // With the owner's own group: the editor keeps both, and nobody cannot give a file away.
  const auto give = [&](const std::string& path, mode_t mode, int uid) {
    // Giving files to another user takes root, so this test depends on running as root. Ownership
    // and mode are both set anew on each call, which lets the cases below reuse one file and one
    // folder.
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(uid), uid == 0 ? 0 : nobodys_group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  give(config.home, 0755, 0);
  const auto write_off = [] { return Write("off"); };

  // Someone else's file, readable but not writable for nobody, in nobody's own folder.
  give(config.folder, 0700, nobody);
  give(config.file, 0644, 0);
  EXPECT_TRUE(InChild(write_off, false, BecomeNobody));
  EXPECT_EQ(config.Text(), text);

  // A folder that nobody may not write to, with nobody's own file in it.
  give(config.file, 0600, nobody);
  // The reverse case: the file is writable, but no new file can be created beside it. The write
  // must fail and not fall back to overwriting the old file in place.
  give(config.folder, 0500, nobody);
  EXPECT_TRUE(InChild(write_off, false, BecomeNobody));
  EXPECT_EQ(config.Text(), text);
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});

  // Both nobody's to write: then the same write goes through, and the file stays theirs.
  give(config.folder, 0700, nobody);
  // The counterpart to the two refusals: the same action in the same kind of child succeeds once
  // both permissions allow it, so the setup was not what stopped it.
  EXPECT_TRUE(InChild(write_off, true, BecomeNobody));
  EXPECT_EQ(config.Text(), "[Zendrel_Saver]\nsound=off\n");
  EXPECT_EQ(OwnerOf(config.file), static_cast<uid_t>(nobody));
  EXPECT_EQ(ModeOf(config.file), 0600u);
}

TEST(SettingsFile, FailedWriteLeavesTheOldFileWhole) {
  const Config config;
  // Longer than the child may write, so that the new file cannot be written whole.
  const std::string text = "; " + std::string(8000, '#') + "\n[Zendrel_Saver]\nsound=on\n";
  config.Write(text);
  const auto limit_file_size = [] {
    // Going over the limit raises SIGXFSZ, which kills the process by default. With the signal
    // ignored the write call fails instead, and the action can return false rather than die.
    const rlimit limit{4096, 4096};
    return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
  };
  // The new text would be 8029 bytes, so writing stops at 4096, about halfway. Had the old file
  // been cut short first, its entry at the end would be lost.
  EXPECT_TRUE(InChild([] { return Write("off"); }, false, limit_file_size));
  EXPECT_EQ(config.Text(), text);
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
}

TEST(SettingsFile, ModeAndOwnerOfTheOldFileAreKept) {
  const Config config;
  config.Write("[Zendrel_Saver]\nsound=on\n");
  const int nobody = test::NobodyUid();
  // A group of -1 leaves the group as it is.
  ASSERT_EQ(chown(config.file.c_str(), static_cast<uid_t>(nobody), static_cast<gid_t>(-1)), 0);
  // Differs from the 0600 that a newly made control.ini gets, so a replacement that did not take
  // over the old mode would show.
  ASSERT_EQ(chmod(config.file.c_str(), 0640), 0);
  EXPECT_TRUE(Write("off"));
  EXPECT_EQ(ModeOf(config.file), 0640u);
  EXPECT_EQ(OwnerOf(config.file), static_cast<uid_t>(nobody));
  EXPECT_EQ(Read(), "off");
}

TEST(SettingsFile, LinkIsWrittenThroughAndKept) {
  const Config config;
  config.scratch.WriteFile("elsewhere/real.ini", "; real\n[Zendrel_Saver]\nsound=off\n");
  const std::string real = config.scratch.Path() + "/elsewhere/real.ini";
  ASSERT_EQ(chmod(real.c_str(), 0620), 0);
  std::filesystem::create_directories(config.folder);
  // A relative target counts from the link's own folder, so the two steps up lead from
  // config/zendrel-saver to the scratch folder.
  std::filesystem::create_symlink("../../elsewhere/real.ini", config.file);
  EXPECT_TRUE(Write("on"));
  // A rename onto the link's path would have replaced the link with a regular file and left the
  // real one unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(config.file));
  EXPECT_EQ(linux_os::ReadFileText(real), "; real\n[Zendrel_Saver]\nsound=on\n");
  EXPECT_EQ(ModeOf(real), 0620u);
  EXPECT_EQ(config.Names(config.folder), std::set<std::string>{"control.ini"});
  // The target's folder is checked as well, since a temporary file may have been made beside the
  // target.
  EXPECT_EQ(config.Names(config.scratch.Path() + "/elsewhere"), std::set<std::string>{"real.ini"});

  // A link to nowhere has no target to write through to; it stays as it is.
  std::filesystem::remove(config.file);
  std::filesystem::create_symlink("../../nowhere.ini", config.file);
  // The write neither creates the missing target nor puts a file in place of the link.
  EXPECT_FALSE(Write("on"));
  EXPECT_TRUE(std::filesystem::is_symlink(config.file));
  EXPECT_FALSE(std::filesystem::exists(config.scratch.Path() + "/nowhere.ini"));
}

TEST(SettingsFile, MissingFoldersAreMadePrivate) {
  const mode_t old_umask = umask(0);  // even where the umask would leave them open
  for (const bool from_home : {false, true}) {
    SCOPED_TRACE(from_home ? "~/.config" : "$XDG_CONFIG_HOME");
    test::ScratchFolder scratch;
    const std::string home = scratch.Path() + "/home";
    // The home folder has to exist beforehand; what the write must create lies below it, or is the
    // folder that XDG_CONFIG_HOME names.
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    const std::string config = from_home ? home + "/.config" : scratch.Path() + "/config";
    test::ScopedVariable home_variable("HOME", home);
    // Unset in the second pass, so the path has to come from HOME.
    test::ScopedVariable xdg("XDG_CONFIG_HOME",
                             from_home ? std::optional<std::string>() : config);
    EXPECT_TRUE(Write("on"));
    // With umask 0 nothing is masked off, so these modes are the ones the code asked for.
    EXPECT_EQ(ModeOf(config), 0700u);
    EXPECT_EQ(ModeOf(config + "/zendrel-saver"), 0700u);
    EXPECT_EQ(ModeOf(config + "/zendrel-saver/control.ini"), 0600u);
    EXPECT_EQ(Read(), "on");
  }
  // The umask belongs to the whole process, so the tests that follow need the old one back.
  umask(old_umask);
}

}  // namespace
}  // namespace zendrel
