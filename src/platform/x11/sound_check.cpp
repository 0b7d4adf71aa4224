/*
 * Checks in a second process running the same executable whether a sound element can be played,
 * and brings the result back through a pipe. CheckPlayableApart spawns that process under a
 * special argv[0], with an environment variable naming the descriptor to answer on. There a
 * constructor function recognises both, runs the check, writes its answer and exits before main. A
 * pipe, spawn or child that fails gives the same NotChecked result.
 */
#include "platform/x11/sound_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace zendrel::x11 {

namespace {

// Set only in the environment of the checking process: the descriptor for its answer.
constexpr const char* kAnswerVariable = "ZENDREL_SOUND_CHECK_FD";
constexpr int kAnswerFd = 3;
// Its name, which the program itself never has.
constexpr std::string_view kCheckName = "zendrel-saver-sound-check";

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The checking process: runs before main, and so before the program's globals are made;
// answers "error\ndetail" and ends.
__attribute__((constructor)) void AnswerIfChecking(int argc, char** argv, char**) {
  const char* answer = std::getenv(kAnswerVariable);
  // All three must match, so an ordinary start goes on to main even when the variable is in its
  // environment.
  if (!answer || argc != 2 || argv[0] != kCheckName) return;
  const int fd = std::atoi(answer);
  const MciFailure outcome = CheckPlayable(argv[1]);
  // _exit skips static destructors and exit handlers, as main never ran here.
  _exit(WriteAll(fd, std::to_string(outcome.error) + "\n" + outcome.detail) ? 0 : 1);
}

MciFailure NotChecked() {
  return {platform::MCIERR_NO_AUDIO_OUTPUT, "The sound output could not be checked"};
}

}  // namespace

MciFailure CheckPlayableApart(const std::string& element) {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) return NotChecked();
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    // An inherited setting is dropped, or getenv in the child could find it before ours.
    if (std::string(*variable).rfind(std::string(kAnswerVariable) + "=", 0) != 0) variables.emplace_back(*variable);
  }
  variables.push_back(std::string(kAnswerVariable) + "=" + std::to_string(kAnswerFd));
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string name(kCheckName);
  std::string file = element;
  char* arguments[] = {name.data(), file.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close on exec, but the copy made here does not, so the child can answer on
  // descriptor 3.
  posix_spawn_file_actions_adddup2(&actions, answer[1], kAnswerFd);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // Our own write end has to be closed before reading, or read would never see the end of the
  // reply.
  close(answer[1]);
  if (spawned != 0) {
    close(answer[0]);
    return NotChecked();
  }
  std::string reply;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(answer[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  close(answer[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::size_t line_end = reply.find('\n');
  // A reply counts only with exit status 0 and a newline: "5\nno device" gives error 5 and detail
  // "no device".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || line_end == std::string::npos) return NotChecked();
  MciFailure outcome;
  outcome.error = static_cast<std::uint32_t>(std::strtoul(reply.substr(0, line_end).c_str(), nullptr, 10));
  outcome.detail = reply.substr(line_end + 1);
  return outcome;
}

}  // namespace zendrel::x11
