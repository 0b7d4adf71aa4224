#pragma once

#include <string>

#include "platform/x11/fluid_output.h"

namespace zendrel::x11 {

// CheckPlayable in a short-lived process of this program, so that the check maps FluidSynth
// there and not here, where the music may never play. That process is the program started
// anew; main hands it to platform::AnswerSoundCheckIfAsked.
MciFailure CheckPlayableApart(const std::string& element);

}  // namespace zendrel::x11
