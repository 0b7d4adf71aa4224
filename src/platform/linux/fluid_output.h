#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/fluid_library.h"

// What the sequencer and its check before an open share of FluidSynth: the library with
// its errors kept for our texts, the sound font, the settings and the sound output.
namespace zendrel::linux_os {

// An MCI error with the text that goes with it; error 0 is success.
struct MciFailure {
  std::uint32_t error = 0;
  std::string detail;
};

// Loads FluidSynth and sends its errors to the next Failure; null when it cannot be loaded.
const FluidLibrary* OpenFluid(std::string& error);
// The library that OpenFluid has loaded.
const FluidLibrary& Fluid();

// The error with its detail and what FluidSynth last reported.
MciFailure Failure(std::uint32_t error, std::string detail);

struct FluidDeleter {
  void operator()(fluid_settings_t* p) const { Fluid().delete_fluid_settings(p); }
  void operator()(fluid_synth_t* p) const { Fluid().delete_fluid_synth(p); }
  void operator()(fluid_player_t* p) const { Fluid().delete_fluid_player(p); }
  void operator()(fluid_audio_driver_t* p) const { Fluid().delete_fluid_audio_driver(p); }
};
template <class T>
using FluidPtr = std::unique_ptr<T, FluidDeleter>;

std::string SoundFontPath();
FluidPtr<fluid_settings_t> MakeSettings();
// The sound output, on the driver asked for or the first of the desktop's that works;
// `tried` lists the drivers tried.
FluidPtr<fluid_audio_driver_t> MakeDriver(fluid_settings_t* settings, fluid_synth_t* synth,
                                          std::string& tried);

// What an open asks of FluidSynth about the file at `element`: a Standard MIDI File, a
// sound font that can be read, and a sound output that can be made, kept no longer.
MciFailure CheckPlayable(const std::string& element);

}  // namespace zendrel::linux_os
