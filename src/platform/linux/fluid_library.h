#pragma once

#include <fluidsynth.h>

#include <string>

// FluidSynth, loaded when music is first wanted: a saver whose music stays off never maps
// it and the many libraries it brings.
namespace zendrel::linux_os {

#define ZENDREL_FLUID_FUNCTIONS(X)                                              \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)       \
  X(fluid_settings_setstr) X(fluid_settings_foreach_option) X(new_fluid_synth)  \
  X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_all_notes_off)      \
  X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem)            \
  X(fluid_player_set_tick_callback) X(fluid_player_get_total_ticks)             \
  X(fluid_player_play) X(fluid_player_stop) X(fluid_player_seek)                \
  X(new_fluid_audio_driver) X(delete_fluid_audio_driver) X(fluid_set_log_function) \
  X(fluid_is_midifile) X(fluid_is_soundfont)

struct FluidLibrary {
#define ZENDREL_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  ZENDREL_FLUID_FUNCTIONS(ZENDREL_FLUID_POINTER)
#undef ZENDREL_FLUID_POINTER
};

// The library, loaded at the first call and kept; null with the reason in `error` when
// it cannot be loaded.
const FluidLibrary* LoadFluidLibrary(std::string& error);

}  // namespace zendrel::linux_os
