#pragma once

#include <string>

#include "platform/x11/fluid_output.h"

namespace zendrel::x11 {

// CheckPlayable in a short-lived process of this program, so that the check maps FluidSynth
// there and not here, where the music may never play.
MciFailure CheckPlayableApart(const std::string& element);

}  // namespace zendrel::x11
