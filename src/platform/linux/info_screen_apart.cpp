// The info screen in a process of its own: an idle daemon (xss-lock, swayidle -w) waits
// for the process that it started, and locks nothing at the next idle until that process
// has ended. The info screen's process is this program started anew, in a session of its
// own and on none of the daemon's descriptors, so that nothing waits for it.
#include "platform/linux/info_screen_apart.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display_driver.h"
#include "platform/linux/linux_os.h"
#include "platform/linux/text_file.h"
#include "platform/platform.h"

namespace zendrel {

namespace {

// Set only in the environment of the info screen's process: the descriptor on which it
// says that it shows.
constexpr const char* kShownVariable = "ZENDREL_INFO_SCREEN_FD";
constexpr int kShownFd = 3;
// Its name, which the program itself never has.
constexpr std::string_view kInfoScreenName = "zendrel-saver-info-screen";
constexpr std::string_view kShown = "shown";
// It opens the display and decodes the picture first. Later than this, it is taken to be
// on its way: the info screen comes late rather than twice.
constexpr int kShowLimitMs = 5000;

struct Request {
  std::uint32_t seed;
  int shown_fd;
};
std::optional<Request> g_request;

}  // namespace

void linux_os::NoteInfoScreenRequest(int argc, char** argv) {
  const char* shown = std::getenv(kShownVariable);
  if (!shown || argc != 3 || argv[0] != kInfoScreenName) return;
  const int fd = std::atoi(shown);
  // The web page's opener, or anything else that it starts, must not keep it open.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  unsetenv(kShownVariable);
  // argv[1] names the display's back end, which CommandLineArguments takes.
  g_request = Request{static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), fd};
}

bool platform::ShowInfoScreenApart(std::uint32_t random_seed) {
  int shown[2];
  if (pipe2(shown, O_CLOEXEC) != 0) return false;
  linux_os::EnvironmentWith environment(kShownVariable, std::to_string(kShownFd));
  std::string name(kInfoScreenName);
  std::string backend = "--backend=" + std::string(ActiveDisplayDriver().name);
  std::string seed = std::to_string(random_seed);
  char* arguments[] = {name.data(), backend.data(), seed.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A daemon may read our output to its end: the info screen's must not be part of it.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, shown[1], kShownFd);
  // A session of its own, so that the end of the daemon's session or terminal does not
  // reach it; whatever this thread blocks, it gets the signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, "/proc/self/exe", &actions, &attributes, arguments, environment.get());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(shown[1]);
  if (spawned != 0) {
    close(shown[0]);
    return false;
  }
  std::string reply;
  const bool answered = linux_os::ReadAnswer(shown[0], reply, kShowLimitMs);
  close(shown[0]);
  // Once this process has ended, the system reaps it: it is nobody's to wait for.
  if (reply == kShown || !answered) return true;
  // It ended without showing the info screen.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return false;
}

std::optional<std::uint32_t> platform::InfoScreenApartRequest() {
  if (!g_request) return std::nullopt;
  return g_request->seed;
}

void platform::InfoScreenShowsApart() {
  if (!g_request || g_request->shown_fd < 0) return;
  // A starter that gave up waiting has closed its end: the write fails, and the SIGPIPE
  // that it raised for this thread is taken back, so that the info screen stays.
  sigset_t broken_pipe, before;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, &before);
  if (!linux_os::WriteAll(g_request->shown_fd, kShown)) {
    const timespec at_once{};
    sigtimedwait(&broken_pipe, nullptr, &at_once);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(g_request->shown_fd);
  g_request->shown_fd = -1;
}

}  // namespace zendrel
