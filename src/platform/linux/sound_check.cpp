#include "platform/linux/sound_check.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/linux/text_file.h"
#include "platform/linux/linux_os.h"

namespace zendrel {

namespace {

// Set only in the environment of the checking process: the descriptor for its answer.
constexpr const char* kAnswerVariable = "ZENDREL_SOUND_CHECK_FD";
constexpr int kAnswerFd = 3;
// Its name, which the program itself never has.
constexpr std::string_view kCheckName = "zendrel-saver-sound-check";
// An output that holds its open (a FIFO that nobody reads, a sound server that does not
// answer) would hold the show: an answer later than this counts as no output.
constexpr int kAnswerLimitMs = 2000;

linux_os::MciFailure NotChecked() {
  return {platform::MCIERR_NO_AUDIO_OUTPUT, "The sound output could not be checked"};
}

}  // namespace

void linux_os::AnswerSoundCheckIfAsked(int argc, char** argv) {
  const char* answer = std::getenv(kAnswerVariable);
  if (!answer || argc != 2 || argv[0] != kCheckName) return;
  const int fd = std::atoi(answer);
  // A sound server that the output starts must not keep the answer's pipe open.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  const linux_os::MciFailure outcome = linux_os::CheckPlayable(argv[1]);
  // Without the exit handlers of the program or of the sound libraries: nothing made here
  // needs putting away.
  _exit(linux_os::WriteAll(fd, std::to_string(outcome.error) + "\n" + outcome.detail) ? 0 : 1);
}

linux_os::MciFailure linux_os::CheckPlayableApart(const std::string& element) {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return NotChecked();
  linux_os::EnvironmentWith environment(kAnswerVariable, std::to_string(kAnswerFd));
  std::string name(kCheckName);
  std::string file = element;
  char* arguments[] = {name.data(), file.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, answer[1], kAnswerFd);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environment.get());
  posix_spawn_file_actions_destroy(&actions);
  close(answer[1]);
  if (spawned != 0) {
    close(answer[0]);
    return NotChecked();
  }
  std::string reply;
  const bool answered = linux_os::ReadAnswer(answer[0], reply, kAnswerLimitMs);
  close(answer[0]);
  if (!answered) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answered && !platform::EndRequested()) {
    return {platform::MCIERR_NO_AUDIO_OUTPUT,
            "The sound output did not answer within " + std::to_string(kAnswerLimitMs / 1000) + " seconds"};
  }
  const std::size_t line_end = reply.find('\n');
  if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || line_end == std::string::npos) {
    return NotChecked();
  }
  MciFailure outcome;
  outcome.error = static_cast<std::uint32_t>(std::strtoul(reply.substr(0, line_end).c_str(), nullptr, 10));
  outcome.detail = reply.substr(line_end + 1);
  return outcome;
}

}  // namespace zendrel
