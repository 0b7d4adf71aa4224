#include <gtest/gtest.h>

#include <optional>

#include "platform/platform.h"

// The password check runs in a process of the program that asks for it: here, of this one.
int main(int argc, char** argv) {
  if (const std::optional<int> helper = zendrel::platform::RunHelperProcess(argc, argv)) {
    return *helper;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
