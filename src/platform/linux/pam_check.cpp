#include "platform/linux/pam_check.h"

#include <security/pam_appl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/linux/text_file.h"

namespace zendrel {

namespace {

using platform::PasswordVerdict;

constexpr const char* kService = "zendrel-saver";

// The password as it came, ended by a NUL for PAM, in locked memory that is wiped when
// it goes. A byte more than the longest password tells a longer one; then the NUL.
class Password {
 public:
  Password() : bytes_(platform::kMaxPasswordSize + 2) {}

  // Reads the input to its end; false when that failed or it held more than a password.
  bool Read(int input) {
    std::size_t size = 0;
    for (;;) {
      const ssize_t count = read(input, bytes_.data() + size, bytes_.size() - 1 - size);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return false;
      if (count == 0) break;
      size += static_cast<std::size_t>(count);
      if (size > platform::kMaxPasswordSize) return false;
    }
    bytes_.data()[size] = '\0';
    return true;
  }
  const char* text() const { return bytes_.data(); }

 private:
  platform::SecretBuffer bytes_;
};

bool Report(char kind, const std::string& text) {
  std::string record(1, kind);
  record += text;
  record += '\0';
  return linux_os::WriteAll(STDOUT_FILENO, record);
}

bool Asks(int style) { return style == PAM_PROMPT_ECHO_OFF || style == PAM_PROMPT_ECHO_ON; }

void FreeAnswers(pam_response* answers, int count) {
  for (int i = 0; i < count; ++i) {
    if (answers[i].resp == nullptr) continue;
    explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
    std::free(answers[i].resp);
  }
  std::free(answers);
}

// Answers PAM's question for the password, and passes its texts for the user on as they
// come. A question that would be echoed is refused: the user is named already. A module
// may give no place for answers to messages that ask nothing.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  bool asks = false;
  for (int i = 0; i < count; ++i) asks = asks || Asks(messages[i]->msg_style);
  if (asks && responses == nullptr) return PAM_CONV_ERR;
  pam_response* answers = nullptr;
  if (responses != nullptr) {
    answers = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (answers == nullptr) return PAM_BUF_ERR;
  }
  const auto* password = static_cast<const Password*>(data);
  for (int i = 0; i < count; ++i) {
    const char* text = messages[i]->msg != nullptr ? messages[i]->msg : "";
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
        // PAM owns the answer and frees it.
        answers[i].resp = strdup(password->text());
        if (answers[i].resp == nullptr) {
          FreeAnswers(answers, count);
          return PAM_BUF_ERR;
        }
        break;
      case PAM_PROMPT_ECHO_ON:
        FreeAnswers(answers, count);
        return PAM_CONV_ERR;
      case PAM_TEXT_INFO:
        Report(linux_os::kRecordInfo, text);
        break;
      case PAM_ERROR_MSG:
        Report(linux_os::kRecordError, text);
        break;
      default:
        break;
    }
  }
  if (responses != nullptr) *responses = answers;
  return PAM_SUCCESS;
}

struct Outcome {
  PasswordVerdict verdict = PasswordVerdict::kError;
  std::string error;
};

Outcome CannotCheck(pam_handle_t* handle, int status) {
  return Outcome{PasswordVerdict::kError,
                 std::string("The password cannot be checked: ") + pam_strerror(handle, status)};
}

Outcome AuthenticationFailure(pam_handle_t* handle, int status) {
  if (status == PAM_AUTH_ERR || status == PAM_USER_UNKNOWN || status == PAM_MAXTRIES) {
    return Outcome{PasswordVerdict::kRefused, {}};
  }
  return CannotCheck(handle, status);
}

Outcome AccountFailure(pam_handle_t* handle, int status) {
  if (status == PAM_ACCT_EXPIRED || status == PAM_PERM_DENIED || status == PAM_AUTH_ERR ||
      status == PAM_USER_UNKNOWN) {
    return Outcome{PasswordVerdict::kAccountRefused, {}};
  }
  return CannotCheck(handle, status);
}

Outcome Check(const Password& password) {
  const std::string user = platform::PasswordUserName();
  if (user.empty()) {
    return Outcome{PasswordVerdict::kError,
                   "The password cannot be checked: the user running the saver has no name"};
  }
  const pam_conv conversation{Converse, const_cast<Password*>(&password)};
  pam_handle_t* handle = nullptr;
  int status = pam_start(kService, user.c_str(), &conversation, &handle);
  if (status != PAM_SUCCESS) {
    Outcome outcome = CannotCheck(handle, status);
    if (handle != nullptr) pam_end(handle, status);
    return outcome;
  }
  if (const char* display = std::getenv("DISPLAY")) pam_set_item(handle, PAM_TTY, display);
  Outcome outcome;
  status = pam_authenticate(handle, 0);
  if (status != PAM_SUCCESS) {
    outcome = AuthenticationFailure(handle, status);
  } else {
    status = pam_acct_mgmt(handle, 0);
    // A password that must be changed was still the right one.
    if (status == PAM_NEW_AUTHTOK_REQD) status = PAM_SUCCESS;
    outcome = status == PAM_SUCCESS ? Outcome{PasswordVerdict::kAccepted, {}}
                                    : AccountFailure(handle, status);
  }
  pam_end(handle, status);
  return outcome;
}

}  // namespace

int linux_os::RunPasswordCheck() {
  // Before the password comes: a crash in a module must dump none of it.
  platform::GuardSecrets();
  Password password;
  const Outcome outcome = password.Read(STDIN_FILENO)
                              ? Check(password)
                              : Outcome{PasswordVerdict::kError,
                                        "The password cannot be checked: it did not come whole"};
  const char verdict = static_cast<char>('0' + static_cast<int>(outcome.verdict));
  return Report(kRecordVerdict, verdict + outcome.error) ? 0 : 1;
}

}  // namespace zendrel
