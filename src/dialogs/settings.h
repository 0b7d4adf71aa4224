#pragma once

namespace zendrel {

// Whether the saver plays its music.
extern bool SoundOn;

void LoadSettings();
void SaveSettings();

}  // namespace zendrel
