/*
 * Gathers what is needed before FluidSynth can play: it loads the library, routes its error
 * reports into one locked string, finds a sound font, and builds the settings and the audio
 * driver. OpenFluid has to succeed first, since Fluid() dereferences the pointer it sets, and the
 * deleters of the owning pointers go through Fluid() too. CheckPlayable runs the chain for one
 * music file and stops at the first step that fails. Failure adds the kept report to the error's
 * text.
 */
#include "platform/linux/fluid_output.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace zendrel::linux_os {

namespace {

constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};
// Tried in this order where no driver is asked for: the desktop's sound servers first.
constexpr const char* kDesktopDrivers[] = {"pipewire", "pulseaudio", "alsa"};

// The process's: the library stays loaded once it is.
const FluidLibrary* g_fluid = nullptr;
// What FluidSynth last reported as an error, for the texts of our errors. Its own threads
// report too (the sound output's, the player's), so the report is only ever taken whole.
struct FluidReport {
  std::mutex lock;
  std::string error;
};
FluidReport g_fluid_report;

// Copies the text under the lock, as FluidSynth owns the message; a later report overwrites an
// earlier one.
void KeepFluidError(int, const char* message, void*) {
  const std::lock_guard<std::mutex> hold(g_fluid_report.lock);
  g_fluid_report.error = message ? message : "";
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Called once for each option; data carries the wanted name and the flag that DriverBuiltIn reads
// afterwards.
void NoteOption(void* data, const char*, const char* option) {
  auto* wanted = static_cast<std::pair<const std::string*, bool>*>(data);
  if (*wanted->first == option) wanted->second = true;
}

// Which drivers exist depends on how the installed library was built, so its own option list is
// searched for the name.
bool DriverBuiltIn(fluid_settings_t* settings, const std::string& name) {
  std::pair<const std::string*, bool> wanted{&name, false};
  Fluid().fluid_settings_foreach_option(settings, "audio.driver", &wanted, NoteOption);
  return wanted.second;
}

bool HasSoundCard() {
  DIR* folder = opendir("/dev/snd");
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    // Playback and capture devices have names that begin with pcm; a folder with only control or
    // timer nodes does not count as a card.
    if (std::string_view(entry->d_name).substr(0, 3) == "pcm") found = true;
  }
  closedir(folder);
  return found;
}

// Whether sound can be made at all, without keeping anything of it.
MciFailure ProbeAudioOutput() {
  // The order of declaration matters: the driver, a temporary in the condition below, goes first,
  // then the synth, and last the settings that both were made from.
  FluidPtr<fluid_settings_t> settings = MakeSettings();
  FluidPtr<fluid_synth_t> synth(settings ? Fluid().new_fluid_synth(settings.get()) : nullptr);
  if (!synth) return Failure(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  std::string tried;
  if (!MakeDriver(settings.get(), synth.get(), tried)) {
    return Failure(platform::MCIERR_NO_AUDIO_OUTPUT, "No audio output could be made (tried " + tried + ")");
  }
  return {};
}

}  // namespace

const FluidLibrary* OpenFluid(std::string& error) {
  if (g_fluid) return g_fluid;
  const FluidLibrary* library = LoadFluidLibrary(error);
  if (!library) return nullptr;
  library->fluid_set_log_function(FLUID_ERR, KeepFluidError, nullptr);
  library->fluid_set_log_function(FLUID_PANIC, KeepFluidError, nullptr);
  // A null function silences these levels, which FluidSynth would otherwise print by itself.
  for (const int quiet : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) library->fluid_set_log_function(quiet, nullptr, nullptr);
  g_fluid = library;
  return g_fluid;
}

const FluidLibrary& Fluid() { return *g_fluid; }

MciFailure Failure(std::uint32_t error, std::string detail) {
  std::string reported;
  {
    const std::lock_guard<std::mutex> hold(g_fluid_report.lock);
    // The swap empties the kept report, so it is attached to one failure and not repeated in the
    // next.
    reported.swap(g_fluid_report.error);
  }
  if (!reported.empty()) detail += " (" + reported + ")";
  return {error, std::move(detail)};
}

std::string SoundFontPath() {
  // A chosen path is returned without a look at the disk, so that CheckPlayable can name it in its
  // error when it cannot be read. An empty variable counts as unset.
  if (const char* chosen = std::getenv("ZENDREL_SOUNDFONT"); chosen && *chosen) return chosen;
  for (const char* path : kSoundFonts) {
    if (Exists(path)) return path;
  }
  return {};
}

FluidPtr<fluid_settings_t> MakeSettings() {
  FluidPtr<fluid_settings_t> settings(Fluid().new_fluid_settings());
  if (!settings) return settings;
  // Our ears, not a MIDI keyboard: nothing listens for input or a shell.
  Fluid().fluid_settings_setint(settings.get(), "midi.autoconnect", 0);
  Fluid().fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
  // Samples are loaded as instruments are selected, not the whole sound font at once.
  Fluid().fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
  if (const char* file = std::getenv("ZENDREL_AUDIO_FILE"); file && *file) {
    Fluid().fluid_settings_setstr(settings.get(), "audio.file.name", file);
  }
  return settings;
}

FluidPtr<fluid_audio_driver_t> MakeDriver(fluid_settings_t* settings, fluid_synth_t* synth,
                                          std::string& tried) {
  std::vector<std::string> drivers;
  if (const char* chosen = std::getenv("ZENDREL_AUDIO_DRIVER"); chosen && *chosen) {
    // A driver asked for is the only one tried; there is no falling back to the desktop's list.
    drivers.push_back(chosen);
  } else {
    drivers.assign(std::begin(kDesktopDrivers), std::end(kDesktopDrivers));
  }
  for (const std::string& name : drivers) {
    // Names are noted before the checks below, so skipped drivers appear too: with none usable, an
    // empty tried ends as "pipewire, pulseaudio, alsa".
    if (!tried.empty()) tried += ", ";
    tried += name;
    if (!DriverBuiltIn(settings, name)) continue;
    // ALSA reports a missing card on standard error by itself; ask it only where there is one.
    if (name == "alsa" && !HasSoundCard()) continue;
    if (Fluid().fluid_settings_setstr(settings, "audio.driver", name.c_str()) != FLUID_OK) continue;
    FluidPtr<fluid_audio_driver_t> driver(Fluid().new_fluid_audio_driver(settings, synth));
    if (driver) return driver;
  }
  return nullptr;
}

MciFailure CheckPlayable(const std::string& element) {
  std::string error;
  // The loader's text is already complete, and no FluidSynth report can exist yet for Failure to
  // add.
  if (!OpenFluid(error)) return {platform::MCIERR_NO_AUDIO_OUTPUT, error};
  if (!Fluid().fluid_is_midifile(element.c_str())) {
    return Failure(platform::MCIERR_INVALID_FILE, "The music file " + element + " is not a Standard MIDI File");
  }
  const std::string sound_font = SoundFontPath();
  if (sound_font.empty()) {
    return Failure(platform::MCIERR_NO_SOUND_FONT, "No General MIDI sound font was found (set ZENDREL_SOUNDFONT)");
  }
  if (!Fluid().fluid_is_soundfont(sound_font.c_str())) {
    return Failure(platform::MCIERR_NO_SOUND_FONT, "The sound font " + sound_font + " cannot be read");
  }
  // Runs last, once both files have been accepted, since it briefly opens a real sound output.
  return ProbeAudioOutput();
}

}  // namespace zendrel::linux_os
