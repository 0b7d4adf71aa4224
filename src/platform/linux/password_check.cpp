// The screen-saver password checked through PAM in a process of its own (pam_check.h),
// looked after by a worker thread: the prompt stays drawn and answers Escape while PAM
// waits out its delay after a failure, and nothing a module does can end the saver.
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/linux/pam_check.h"
#include "platform/linux/text_file.h"
#include "platform/linux/linux_os.h"

extern char** environ;

namespace zendrel {

namespace {

using platform::PasswordVerdict;

// Enough for what any module has to say in one check; more would only grow the list.
constexpr std::size_t kMaxMessages = 16;

// The checks run one after the other, each in its turn: a second try while PAM waits
// out the first one's delay waits for it on its own thread, not on the GUI thread. At
// the end the check processes still running are ended, so that the end waits for none.
struct Checks {
  ~Checks();

  std::mutex lock;
  std::condition_variable turn;  // a check has ended
  std::uint32_t last = 0;        // the check started last
  std::uint32_t ended = 0;       // every check up to this one is over
  struct Worker {
    std::uint32_t check;
    std::thread thread;
  };
  std::vector<Worker> workers;
  std::vector<pid_t> processes;  // not yet reaped, so that their ids are still theirs
  bool ending = false;
  std::uint32_t failed = 0;  // the check that error belongs to
  std::string error;
  std::vector<std::string> messages;  // of the check started last
};

Checks::~Checks() {
  std::vector<Worker> all;
  {
    std::lock_guard<std::mutex> hold(lock);
    ending = true;
    for (const pid_t process : processes) kill(process, SIGKILL);
    all.swap(workers);
  }
  turn.notify_all();
  for (Worker& worker : all) worker.thread.join();
}

Checks& TheChecks() {
  static Checks checks;
  return checks;
}

// The secret the worker owns, in locked memory that is wiped when it goes. It is
// copied a byte at a time: a block copy goes through vector registers, which any later
// call may save on the stack whole.
class Secret {
 public:
  Secret(const char* bytes, std::size_t size) : buffer_(size) {
    volatile char* copy = buffer_.data();
    for (std::size_t i = 0; i < size; ++i) copy[i] = bytes[i];
  }
  std::string_view bytes() const { return {buffer_.data(), buffer_.size()}; }

 private:
  platform::SecretBuffer buffer_;
};

struct Outcome {
  PasswordVerdict verdict = PasswordVerdict::kError;
  std::string error;
};

Outcome CannotStart(int error) {
  return Outcome{PasswordVerdict::kError,
                 std::string("The password check could not start: ") + std::strerror(error)};
}

// Starts the check process with the password's pipe as its input and the records' as
// its output; its id, or 0 with errno set. Not once the end has begun.
pid_t StartProcess(Checks& checks, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  // Whatever this thread blocks, the check and what PAM starts get the signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::string name(linux_os::kPasswordCheckName);
  char* arguments[] = {name.data(), nullptr};
  pid_t process = 0;
  int spawned = ECANCELED;
  {
    std::lock_guard<std::mutex> hold(checks.lock);
    if (!checks.ending) {
      spawned = posix_spawn(&process, "/proc/self/exe", &actions, &attributes, arguments, environ);
      if (spawned == 0) checks.processes.push_back(process);
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  errno = spawned;
  return spawned == 0 ? process : 0;
}

// How the process ended, once it has; reaped only after it has left the list, so that
// the end never signals an id that another process has by then.
int Reap(Checks& checks, pid_t process) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> hold(checks.lock);
    std::erase(checks.processes, process);
  }
  int status = 0;
  while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// One record of the check process: a text for the user, or its verdict.
void TakeRecord(Checks& checks, std::uint32_t number, platform::WindowHandle notify,
                const std::string& record, std::optional<Outcome>& verdict) {
  if (record.empty()) return;
  if (record[0] == linux_os::kRecordVerdict && record.size() >= 2) {
    const int value = record[1] - '0';
    if (value >= 0 && value <= static_cast<int>(PasswordVerdict::kError)) {
      verdict = Outcome{static_cast<PasswordVerdict>(value), record.substr(2)};
    }
    return;
  }
  if (record[0] != linux_os::kRecordInfo && record[0] != linux_os::kRecordError) return;
  {
    std::lock_guard<std::mutex> hold(checks.lock);
    if (number != checks.last || checks.messages.size() >= kMaxMessages) return;
    checks.messages.push_back(record.substr(1));
  }
  platform::PostMessage(
      platform::Message{notify, platform::WM_PASSWORDNOTE, 0, static_cast<std::intptr_t>(number)});
}

// A check process that crashed or failed: whatever it said before, nothing is let in.
Outcome Failed(int status) {
  const std::string how = WIFSIGNALED(status) ? strsignal(WTERMSIG(status))
                                              : "exit code " + std::to_string(WEXITSTATUS(status));
  return Outcome{PasswordVerdict::kError,
                 "The password cannot be checked: the check ended with " + how};
}

Outcome CheckApart(Checks& checks, std::uint32_t number, platform::WindowHandle notify,
                   std::unique_ptr<Secret> secret) {
  int to_check[2], from_check[2];
  if (pipe2(to_check, O_CLOEXEC) != 0) return CannotStart(errno);
  if (pipe2(from_check, O_CLOEXEC) != 0) {
    const int error = errno;
    close(to_check[0]);
    close(to_check[1]);
    return CannotStart(error);
  }
  const pid_t process = StartProcess(checks, to_check[0], from_check[1]);
  const int spawn_error = errno;
  close(to_check[0]);
  close(from_check[1]);
  if (process == 0) {
    close(to_check[1]);
    close(from_check[0]);
    return CannotStart(spawn_error);
  }
  // Whether or not it takes all of it, the process tells what came of it.
  linux_os::WriteAll(to_check[1], secret->bytes());
  secret.reset();
  close(to_check[1]);

  std::optional<Outcome> verdict;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(from_check[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find('\0')) != std::string::npos;) {
      TakeRecord(checks, number, notify, pending.substr(0, end), verdict);
      pending.erase(0, end + 1);
    }
  }
  close(from_check[0]);
  const int status = Reap(checks, process);
  if (verdict && WIFEXITED(status) && WEXITSTATUS(status) == 0) return *verdict;
  return Failed(status);
}

// A worker: waits for its turn, checks, and says how it ended.
void RunCheck(Checks& checks, std::uint32_t number, platform::WindowHandle notify,
              std::unique_ptr<Secret> secret) {
  // A check process that ended early leaves the password's pipe without a reader: the
  // write fails rather than end the saver with SIGPIPE, which stays with this thread.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
  {
    std::unique_lock<std::mutex> hold(checks.lock);
    checks.turn.wait(hold, [&] { return checks.ended + 1 == number || checks.ending; });
    if (checks.ending) return;
  }
  const Outcome outcome = CheckApart(checks, number, notify, std::move(secret));
  {
    std::lock_guard<std::mutex> hold(checks.lock);
    if (outcome.verdict == PasswordVerdict::kError) {
      checks.failed = number;
      checks.error = outcome.error;
    }
    checks.ended = number;
  }
  checks.turn.notify_all();
  platform::PostMessage(platform::Message{notify, platform::WM_PASSWORDCHECKED,
                                          static_cast<std::uintptr_t>(outcome.verdict),
                                          static_cast<std::intptr_t>(number)});
}

}  // namespace

std::string platform::PasswordUserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::uint32_t platform::StartPasswordCheck(const char* secret, std::size_t size,
                                           WindowHandle notify) {
  if (size > kMaxPasswordSize) throw std::length_error("The password is too long to check");
  linux_os::PrepareToPost();
  Checks& checks = TheChecks();
  auto copy = std::make_unique<Secret>(secret, size);
  std::lock_guard<std::mutex> hold(checks.lock);
  // The threads of the checks that are over have at most their message left to post.
  for (Checks::Worker& worker : checks.workers) {
    if (worker.check <= checks.ended) worker.thread.join();
  }
  std::erase_if(checks.workers,
                [](const Checks::Worker& worker) { return !worker.thread.joinable(); });
  const std::uint32_t number = checks.last + 1;
  // When no thread can start, the copy goes with the arguments and nothing has changed.
  checks.workers.reserve(checks.workers.size() + 1);
  checks.workers.push_back(Checks::Worker{
      number, std::thread(RunCheck, std::ref(checks), number, notify, std::move(copy))});
  checks.last = number;
  checks.messages.clear();
  return number;
}

std::string platform::PasswordCheckError(std::uint32_t check) {
  Checks& checks = TheChecks();
  std::lock_guard<std::mutex> hold(checks.lock);
  return checks.failed == check ? checks.error : std::string();
}

std::vector<std::string> platform::PasswordCheckMessages(std::uint32_t check) {
  Checks& checks = TheChecks();
  std::lock_guard<std::mutex> hold(checks.lock);
  return check != 0 && check == checks.last ? checks.messages : std::vector<std::string>();
}

}  // namespace zendrel
