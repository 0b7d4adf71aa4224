// The tests stand in for the program: the sound check that an open of the sequencer runs
// apart is this program started anew, and main hands it over as the program's does.
#include <gtest/gtest.h>

#include "platform/platform.h"

int main(int argc, char** argv) {
  zendrel::platform::AnswerSoundCheckIfAsked(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
