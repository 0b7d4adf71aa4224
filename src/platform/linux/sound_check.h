#pragma once

#include <string>

#include "platform/linux/fluid_output.h"

namespace zendrel::linux_os {

// CheckPlayable in a short-lived process of this program, so that the check maps FluidSynth
// there and not here, where the music may never play. That process is the program started
// anew; platform::RunHelperProcess hands it here.
MciFailure CheckPlayableApart(const std::string& element);

// When this process is that check: answers and ends here, without the exit handlers of
// the program or of the sound libraries. Otherwise returns at once.
void AnswerSoundCheckIfAsked(int argc, char** argv);

}  // namespace zendrel::linux_os
