// The screen-saver password checked through PAM, on a worker thread so that the prompt
// stays drawn and answers Escape while PAM waits out its delay after a failure.
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::PasswordVerdict;

constexpr const char* kService = "zendrel-saver";

struct Outcome {
  PasswordVerdict verdict = PasswordVerdict::kError;
  std::string error;
};

// One worker at a time; the last one is waited for at exit.
struct Checks {
  std::mutex lock;
  std::thread worker;
  std::uint32_t last = 0;
  std::uint32_t failed = 0;  // the check that error belongs to
  std::string error;
  ~Checks() {
    if (worker.joinable()) worker.join();
  }
};

Checks& TheChecks() {
  static Checks checks;
  return checks;
}

// The secret the worker owns: wiped before it is freed.
class Secret {
 public:
  Secret(const char* bytes, std::size_t size) : size_(size), bytes_(new char[size + 1]) {
    std::memcpy(bytes_, bytes, size);
    bytes_[size] = '\0';
  }
  ~Secret() {
    explicit_bzero(bytes_, size_ + 1);
    delete[] bytes_;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  const char* text() const { return bytes_; }

 private:
  std::size_t size_;
  char* bytes_;
};

void FreeAnswers(pam_response* answers, int count) {
  for (int i = 0; i < count; ++i) {
    if (answers[i].resp == nullptr) continue;
    explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
    std::free(answers[i].resp);
  }
  std::free(answers);
}

// Answers PAM's question for the password with the secret; other messages get an empty
// answer, and a question that would be echoed is refused.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0) return PAM_CONV_ERR;
  auto* answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  const auto* secret = static_cast<const Secret*>(data);
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_ON) {
      FreeAnswers(answers, count);
      return PAM_CONV_ERR;
    }
    if (style != PAM_PROMPT_ECHO_OFF) continue;
    // PAM owns the answer and frees it.
    answers[i].resp = strdup(secret->text());
    if (answers[i].resp == nullptr) {
      FreeAnswers(answers, count);
      return PAM_BUF_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

std::string CannotCheck(pam_handle_t* handle, int status) {
  return std::string("The password cannot be checked: ") + pam_strerror(handle, status);
}

Outcome Failure(pam_handle_t* handle, int status) {
  if (status == PAM_AUTH_ERR || status == PAM_USER_UNKNOWN || status == PAM_MAXTRIES) {
    return Outcome{PasswordVerdict::kRefused, {}};
  }
  return Outcome{PasswordVerdict::kError, CannotCheck(handle, status)};
}

Outcome Check(const std::string& user, const Secret& secret) {
  if (user.empty()) {
    return Outcome{PasswordVerdict::kError,
                   "The password cannot be checked: the user running the saver has no name"};
  }
  const pam_conv conversation{Converse, const_cast<Secret*>(&secret)};
  pam_handle_t* handle = nullptr;
  int status = pam_start(kService, user.c_str(), &conversation, &handle);
  if (status != PAM_SUCCESS) {
    Outcome outcome{PasswordVerdict::kError, CannotCheck(handle, status)};
    if (handle != nullptr) pam_end(handle, status);
    return outcome;
  }
  if (const char* display = std::getenv("DISPLAY")) pam_set_item(handle, PAM_TTY, display);
  status = pam_authenticate(handle, 0);
  if (status == PAM_SUCCESS) {
    status = pam_acct_mgmt(handle, 0);
    // A password that must be changed was still the right one.
    if (status == PAM_NEW_AUTHTOK_REQD) status = PAM_SUCCESS;
  }
  Outcome outcome = status == PAM_SUCCESS ? Outcome{PasswordVerdict::kAccepted, {}}
                                          : Failure(handle, status);
  pam_end(handle, status);
  return outcome;
}

}  // namespace

std::string platform::PasswordUserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::uint32_t platform::StartPasswordCheck(const char* secret, std::size_t size,
                                           WindowHandle notify) {
  Checks& checks = TheChecks();
  if (checks.worker.joinable()) checks.worker.join();
  x11::PrepareToPost();
  const std::uint32_t number = ++checks.last;
  auto copy = std::make_unique<Secret>(secret, size);
  checks.worker = std::thread([number, notify, user = PasswordUserName(),
                               copy = std::move(copy)]() mutable {
    const Outcome outcome = Check(user, *copy);
    copy.reset();
    if (outcome.verdict == PasswordVerdict::kError) {
      std::lock_guard<std::mutex> hold(TheChecks().lock);
      TheChecks().failed = number;
      TheChecks().error = outcome.error;
    }
    PostMessage(Message{notify, WM_PASSWORDCHECKED, static_cast<std::uintptr_t>(outcome.verdict),
                        static_cast<std::intptr_t>(number)});
  });
  return number;
}

std::string platform::PasswordCheckError(std::uint32_t check) {
  Checks& checks = TheChecks();
  std::lock_guard<std::mutex> hold(checks.lock);
  return checks.failed == check ? checks.error : std::string();
}

void platform::WipeSecret(void* bytes, std::size_t size) { explicit_bzero(bytes, size); }

}  // namespace zendrel
