#pragma once

// The one stored setting: whether the saver plays its music.
namespace zendrel {

extern bool SoundOn;

// Sets SoundOn from the settings file; a missing or unexpected value means off.
void LoadSettings();
// Stores SoundOn; raises an Exception when the file cannot be written.
void SaveSettings();

}  // namespace zendrel
