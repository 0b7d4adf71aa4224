#include <gtest/gtest.h>

#include <optional>

#include "platform/platform.h"

// The platform's helper processes (the password check, the sound check) are the program
// that starts them, run anew: here, this one.
int main(int argc, char** argv) {
  if (const std::optional<int> helper = zendrel::platform::RunHelperProcess(argc, argv)) {
    return *helper;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
