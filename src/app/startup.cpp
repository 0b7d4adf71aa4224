#include "app/startup.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "app/hosted.h"
#include "app/preview.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "dialogs/config_screen.h"
#include "dialogs/info_screen.h"
#include "dialogs/settings.h"
#include "platform/platform.h"
#include "saver/music.h"
#include "saver/saver_window.h"
#include "scene/random.h"
#include "scene/raster.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace zendrel {

namespace {

constexpr const char* kInstanceName = "Zendrel_Saver";
// How long a locking saver waits for another program to let go of the keyboard or pointer.
constexpr int kLockGrabWaitMs = 2000;
// Held by every full-screen saver of its own while it shows, beside the instance lock,
// which a configuration dialog holds too.
constexpr const char* kScreenName = "Zendrel_Saver_Screen";
constexpr const char* kDepthRefusal =
    "Your screen is set at 256 colours (or less).\r\nThis saver only works at hi- or true-color.";

int ChangePassword(const CommandLine& line) {
  std::unique_ptr<platform::PasswordChangeService> service = platform::OpenPasswordChangeService();
  if (service == nullptr) return 0;
  // A service without a dialog has nothing to parent: the handle is not read, and /a
  // alone is no error there.
  const std::intptr_t parent = service->NeedsParentWindow() ? StrToInt(line.second) : 0;
  service->ChangePassword(parent);
  return 0;
}

bool TooFewColours() {
  const int bits = platform::GetColorDepth();
  return std::exp(bits * std::log(2.0)) < 257;
}

void DeleteMusicFile() { platform::DeleteFileQuietly(GetTempDir() + kMusicFileName); }

// Once the saver has closed, only the info screen can be left of the run, and a locker
// that starts the next one must find the instance free. The music file goes first: left
// there, it would be that run's to write and this run's to delete.
void LetTheInstanceGo() {
  DeleteMusicFile();
  platform::ReleaseInstanceLock(kScreenName);
  platform::ReleaseInstanceLock(kInstanceName);
}

void ExitSequence() {
  DeleteMusicFile();
  FreeScene();
}

// Whether this run may go on: one instance at a time, but a lock is never refused by a
// configuration dialog. Beside another instance, a locking saver finds out whether a saver
// shows (the screen is locked: it ends as a second saver does) or only a dialog runs, and
// then locks over it.
bool TakeTheInstance(RunMode mode) {
  using platform::InstanceLock;
  const bool alone = platform::AcquireInstanceLock(kInstanceName) != InstanceLock::kAlreadyRunning;
  if (mode != rmSaver) return alone;
  if (!alone && platform::ReadPasswordSetting() != platform::PasswordSetting::kOn) return false;
  return platform::AcquireInstanceLock(kScreenName) != InstanceLock::kAlreadyRunning;
}

// A daemon's display mode runs on the saver's mode only: its single instance, input and
// locking are the daemon's. Where no daemon hosts savers, its options are the saver's
// mode like any other word.
std::optional<HostRequest> HostRequestFor(const CommandLine& line,
                                          const std::vector<std::string>& arguments) {
  if (line.mode != rmSaver || !platform::HostsInDaemonWindows()) return std::nullopt;
  return FindHostRequest(arguments, std::getenv("XSCREENSAVER_WINDOW"));
}

int Start(const CommandLine& line, const std::optional<HostRequest>& host, bool& display_open) {
  if (line.mode == rmChangePassword) return ChangePassword(line);
  platform::WatchEndRequests();

  if (line.mode != rmPreview && !host && !TakeTheInstance(line.mode)) return 0;
  // The preview's window and a daemon's are another program's.
  if (line.mode == rmPreview || host) platform::PreferForeignWindows();
  std::string reason;
  if (!platform::OpenDisplay(reason)) {
    std::fprintf(stderr, "zendrel-saver: %s\n", reason.c_str());
    return 1;
  }
  display_open = true;
  // Where no other program's window can be drawn in, /p has nothing to draw on.
  if (line.mode == rmPreview && !platform::DrawsInForeignWindows(reason)) {
    std::fprintf(stderr, "zendrel-saver: %s\n", reason.c_str());
    return 1;
  }
  Application& application = Application::Instance();
  application.Initialize();

  if (TooFewColours()) {
    // Under a daemon no box of ours would be seen or answered.
    if (host) std::fprintf(stderr, "zendrel-saver: %s\n", kDepthRefusal);
    else ShowMessage(kDepthRefusal);
    return 0;
  }
  // The preview fits a scene of its own and never holds it whole: one at the screen's
  // size would only cost memory.
  if (line.mode == rmPreview) LoadScene();
  else SetUpScene();
  LoadSettings();
  if (line.mode == rmPreview) return RunPreview(line.second);
  // The program can end before its loop does (the display gone, or holding it up when it
  // is told to end): the exit sequence's file goes all the same.
  platform::SetAbruptEndAction(DeleteMusicFile);
  if (host) {
    const int exit_code = RunHosted(host->root ? platform::ScreenRootWindow() : host->window);
    ExitSequence();
    return exit_code;
  }

  application.Title = "Zendrel Saver";
  // A screen that looks locked while another program takes the keys is worse than none:
  // the idle daemon that started us learns from the exit code that the lock failed.
  if (line.mode == rmSaver &&
      platform::ReadPasswordSetting() == platform::PasswordSetting::kOn &&
      !platform::HoldInputForLock(kLockGrabWaitMs, reason)) {
    // Told to end while it waited: an end like any other, not a lock that failed.
    if (platform::EndRequested()) return 0;
    std::fprintf(stderr, "zendrel-saver: cannot lock the screen: %s\n", reason.c_str());
    return 1;
  }
  if (line.mode == rmSaver) {
    application.CreateForm(Form1);
    Form1->OnRunOver = LetTheInstanceGo;
    application.CreateForm(infoscreen);
  }
  if (line.mode == rmConfigure) application.CreateForm(configscreen);
  application.Run();
  ExitSequence();
  return 0;
}

// The info screen of a run whose process has ended (platform::ShowInfoScreenApart): the
// same window, drawn from the generator where that run left it.
int RunInfoScreenApart(std::uint32_t random_seed, bool& display_open) {
  platform::WatchEndRequests();
  std::string reason;
  if (!platform::OpenDisplay(reason)) {
    std::fprintf(stderr, "zendrel-saver: %s\n", reason.c_str());
    return 1;
  }
  display_open = true;
  Application& application = Application::Instance();
  application.Initialize();
  application.Title = "Zendrel Saver";
  LoadScene();
  application.CreateForm(infoscreen);
  RandSeed = random_seed;
  // Its first message comes once it shows.
  application.OnMessage = [](platform::Message&, bool&) {
    Application::Instance().OnMessage = nullptr;
    platform::InfoScreenShowsApart();
  };
  infoscreen->ShowModal();
  return 0;
}

// The report of an error that nothing else caught: a box where there is a display that
// the user looks at, else a line on standard error.
void ReportStartupError(const std::string& message, bool display_open, bool hosted) {
  std::string reason;
  if (!hosted && (display_open || platform::OpenDisplay(reason))) {
    try {
      MessageBox(WithFullStop(message), "Application Error", MessageIcon::kError);
      return;
    } catch (const std::exception&) {
    }
  }
  std::fprintf(stderr, "zendrel-saver: %s\n", message.c_str());
}

// The answer goes where it was asked for; a pipe closed early or a full disk is an error.
int PrintAnswer(const std::string& answer) {
  if (std::fputs(answer.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zendrel-saver: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
  if (platform::AnswersHelpAndVersion()) {
    if (const std::optional<std::string> answer = HelpOrVersionAnswer(arguments)) {
      return PrintAnswer(*answer);
    }
  }
  const CommandLine line = ParseCommandLine(arguments);
  std::optional<HostRequest> host;
  try {
    host = HostRequestFor(line, arguments);
  } catch (const std::exception& error) {
    // A daemon's command line: its errors go where the daemon logs them.
    std::fprintf(stderr, "zendrel-saver: %s\n", error.what());
    return 1;
  }
  const std::optional<std::uint32_t> info_screen_apart = platform::InfoScreenApartRequest();
  bool display_open = false;
  int exit_code = 1;
  try {
    exit_code = info_screen_apart ? RunInfoScreenApart(*info_screen_apart, display_open)
                                  : Start(line, host, display_open);
  } catch (const std::exception& error) {
    ReportStartupError(error.what(), display_open, host.has_value());
  }
  // What the process's end would take down: the forms, anything left of the scene,
  // and the display.
  Application::Instance().DestroyForms();
  FreeScene();
  platform::CloseDisplay();
  return exit_code;
}

}  // namespace zendrel
