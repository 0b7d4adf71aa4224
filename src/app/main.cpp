#include <optional>

#include "app/startup.h"
#include "platform/platform.h"

// Both programs start here: on Windows, the C runtime's start-up of a GUI program calls
// main too. A helper process of the platform's is the same program under another name.
int main(int argc, char** argv) {
  if (const std::optional<int> helper = zendrel::platform::RunHelperProcess(argc, argv)) {
    return *helper;
  }
  return zendrel::RunProgram(zendrel::platform::CommandLineArguments(argc, argv));
}
