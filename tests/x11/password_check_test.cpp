// The password check through PAM (pam_wrapper, with pam_matrix's own users), in its
// process of its own: what the modules say and decide comes back whole, whatever they do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "environment.h"
#include "platform/platform.h"

namespace zendrel {
namespace {

using platform::PasswordVerdict;

const std::string kPamLib = "/usr/lib/x86_64-linux-gnu";
const std::string kMatrix = kPamLib + "/pam_wrapper/pam_matrix.so";
const std::string kDeny = kPamLib + "/security/pam_deny.so";

struct Ended {
  PasswordVerdict verdict = PasswordVerdict::kError;
  std::vector<std::string> messages;
  std::string error;
  int notes = 0;  // WM_PASSWORDNOTE messages that came for it
};

// PAM for the checks of this scope: the service "zendrel-saver" as the lines of stack,
// where PASSDB stands for a user database that holds the right password.
class WrappedPam {
 public:
  WrappedPam(const std::string& stack, const std::string& right)
      : preload_("LD_PRELOAD", kPamLib + "/libpam_wrapper.so"),
        wrapper_("PAM_WRAPPER", "1"),
        services_("PAM_WRAPPER_SERVICE_DIR", folder_.Path() + "/pam"),
        deep_bind_("PAM_WRAPPER_DISABLE_DEEPBIND", "1"),
        uid_deep_bind_("UID_WRAPPER_DISABLE_DEEPBIND", "1"),
        sanitizer_("ASAN_OPTIONS", AsanOptions()) {
    folder_.WriteFile("passdb", platform::PasswordUserName() + ":" + right + ":zendrel-saver\n");
    std::string service = stack;
    for (std::size_t at; (at = service.find("PASSDB")) != std::string::npos;) {
      service.replace(at, 6, "passdb=" + folder_.Path() + "/passdb");
    }
    folder_.WriteFile("pam/zendrel-saver", service);
  }

 private:
  // The wrapper is loaded before the sanitizer's runtime could be.
  static std::string AsanOptions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return (options != nullptr ? std::string(options) + ":" : "") + "verify_asan_link_order=0";
  }

  test::ScratchFolder folder_;
  test::ScopedVariable preload_, wrapper_, services_, deep_bind_, uid_deep_bind_, sanitizer_;
};

// Starts a check and waits for its end.
Ended CheckAndWait(const std::string& password) {
  const std::uint32_t check = platform::StartPasswordCheck(password.data(), password.size(), 0);
  Ended ended;
  platform::Message message;
  while (platform::GetMessage(message, 20000)) {
    if (message.lparam != static_cast<std::intptr_t>(check)) continue;
    if (message.message == platform::WM_PASSWORDNOTE) ++ended.notes;
    if (message.message != platform::WM_PASSWORDCHECKED) continue;
    ended.verdict = static_cast<PasswordVerdict>(message.wparam);
    ended.messages = platform::PasswordCheckMessages(check);
    ended.error = platform::PasswordCheckError(check);
    return ended;
  }
  ADD_FAILURE() << "the check did not end";
  return ended;
}

const char* Name(PasswordVerdict verdict) {
  switch (verdict) {
    case PasswordVerdict::kAccepted: return "accepted";
    case PasswordVerdict::kRefused: return "refused";
    case PasswordVerdict::kAccountRefused: return "account refused";
    case PasswordVerdict::kError: return "error";
  }
  return "?";
}

TEST(PasswordCheck, VerdictsAndMessagesComeFromPam) {
  const std::string right = "Kite-9-Lantern";
  const std::string matrix_auth = "auth required " + kMatrix + " PASSDB\n";
  const std::string matrix_account = "account required " + kMatrix + " PASSDB\n";
  const std::string crash = "auth required " + std::string(ZENDREL_TEST_PAM) + " crash\n";
  const struct {
    const char* name;
    std::string stack;
    std::string right, typed;
    PasswordVerdict verdict;
    std::vector<std::string> messages;
    std::string error;  // the start of it
  } cases[] = {
      {"right", matrix_auth + matrix_account, right, right, PasswordVerdict::kAccepted, {}, ""},
      {"wrong", matrix_auth + matrix_account, right, "Moth-4-Candle", PasswordVerdict::kRefused,
       {}, ""},
      // pam_matrix's verbose messages come without a place for answers.
      {"right, said", "auth required " + kMatrix + " PASSDB verbose\n" + matrix_account, right,
       right, PasswordVerdict::kAccepted, {"Authentication succeeded"}, ""},
      {"wrong, said", "auth required " + kMatrix + " PASSDB verbose\n" + matrix_account, right,
       "Moth-4-Candle", PasswordVerdict::kRefused, {"Authentication failed"}, ""},
      {"account denied", matrix_auth + "account required " + kDeny + "\n", right, right,
       PasswordVerdict::kAccountRefused, {}, ""},
      {"account denied, wrong", matrix_auth + "account required " + kDeny + "\n", right,
       "Moth-4-Candle", PasswordVerdict::kRefused, {}, ""},
      {"300 bytes", matrix_auth + matrix_account, std::string(300, 'k'), std::string(300, 'k'),
       PasswordVerdict::kAccepted, {}, ""},
      {"1024 bytes", matrix_auth + matrix_account, std::string(1024, 'k'),
       std::string(1024, 'k'), PasswordVerdict::kAccepted, {}, ""},
      {"1024 bytes, one wrong", matrix_auth + matrix_account, std::string(1024, 'k'),
       std::string(1023, 'k') + "K", PasswordVerdict::kRefused, {}, ""},
      // With the signal, or under a sanitizer with the exit code after its report.
      {"crash", crash + matrix_auth + matrix_account, right, right, PasswordVerdict::kError, {},
       "The password cannot be checked: the check ended with"},
      {"no module", "auth required " + kPamLib + "/pam_wrapper/pam_nowhere.so\n", right, right,
       PasswordVerdict::kError, {}, "The password cannot be checked: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WrappedPam pam(c.stack, c.right);
    const Ended ended = CheckAndWait(c.typed);
    EXPECT_STREQ(Name(ended.verdict), Name(c.verdict));
    EXPECT_EQ(ended.messages, c.messages);
    EXPECT_EQ(ended.notes, static_cast<int>(c.messages.size()));
    EXPECT_EQ(ended.error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(ended.error.empty(), c.error.empty()) << ended.error;
  }
}

}  // namespace
}  // namespace zendrel
