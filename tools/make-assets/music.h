#pragma once

#include <cstdint>
#include <vector>

// The saver's looping lullaby as a Standard MIDI File.
std::vector<std::uint8_t> compose_music();
