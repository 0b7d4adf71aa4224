#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace zendrel {

namespace {

// The saver asks for the user's login password, which is the system's to change: this
// service only says so. It shows no dialog, so it needs no window to put one over.
class LoginPasswordNotice : public platform::PasswordChangeService {
 public:
  bool NeedsParentWindow() const override { return false; }
  void ChangePassword(std::intptr_t) override {
    std::fprintf(stderr,
                 "zendrel-saver: the saver asks for your login password; change it with passwd\n");
  }
};

}  // namespace

std::unique_ptr<platform::PasswordChangeService> platform::OpenPasswordChangeService() {
  return std::make_unique<LoginPasswordNotice>();
}

}  // namespace zendrel
