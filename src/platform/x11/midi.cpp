// The MIDI sequencer on FluidSynth, driven as MCI drives a device.
#include <fluidsynth.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mci_notify.h"
#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::MciDevice;

// Posted by the synthesiser's thread when a play has reached the end of the piece.
constexpr std::uint32_t kPlayEnded = 0x8000 + 0x3B9;

// Searched from the top; the first one that is a regular file is taken.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};
// Tried in this order where no driver is asked for: the desktop's sound servers first.
constexpr const char* kDesktopDrivers[] = {"pipewire", "pulseaudio", "alsa"};

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The path from the environment is returned unchecked, and MciOpen tests it before use. An empty
// result means that none was found.
std::string SoundFontPath() {
  if (const char* chosen = std::getenv("ZENDREL_SOUNDFONT"); chosen && *chosen) return chosen;
  for (const char* path : kSoundFonts) {
    if (Exists(path)) return path;
  }
  return {};
}

// What FluidSynth last reported as an error, for the texts of our errors.
std::string g_fluid_error;
std::map<std::uint32_t, std::string> g_error_details;  // the latest of each code

void KeepFluidError(int, const char* message, void*) { g_fluid_error = message ? message : ""; }

// Records the text that MciErrorText gives for this code and returns the code, so that a caller
// can fail in one statement. The kept FluidSynth message is appended in brackets and then cleared,
// or it would turn up again in the text of a later, unrelated failure.
std::uint32_t Fail(std::uint32_t error, std::string detail) {
  if (!g_fluid_error.empty()) detail += " (" + g_fluid_error + ")";
  g_error_details[error] = detail;
  g_fluid_error.clear();
  return error;
}

// One deleter for the four FluidSynth types; the overload is picked by the pointer's type.
struct FluidDeleter {
  void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
  void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
  void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
  void operator()(fluid_audio_driver_t* p) const { delete_fluid_audio_driver(p); }
};
template <class T>
using Fluid = std::unique_ptr<T, FluidDeleter>;

// The synthesiser and its sound output; made at the first play, so that a saver whose
// music stays off holds no sound font and keeps no sound device busy.
struct Engine {
  // Members are destroyed from the last to the first, so after the destructor's two resets the
  // synthesiser goes before the settings it was made from.
  Fluid<fluid_settings_t> settings;
  Fluid<fluid_synth_t> synth;
  Fluid<fluid_audio_driver_t> driver;
  Fluid<fluid_player_t> player;  // the last to be made, the first to go
  ~Engine() {
    driver.reset();  // no more calls from the sound thread after this
    player.reset();
  }
};

// An opened piece. OnTick keeps a raw pointer to it, so it must stay at one address while its
// engine lives; that is why g_devices holds it through a unique_ptr. The engine stays null until
// StartEngine succeeds.
struct Device {
  MciDevice id = 0;
  std::vector<unsigned char> piece;
  std::string sound_font;
  std::unique_ptr<Engine> engine;
  bool playing = false;
  bool at_end = false;
  // Set by OnTick on the sound thread and cleared by MciPlay, hence atomic. The other fields that
  // change during a play are left to the message side.
  std::atomic<bool> end_posted{false};
};

std::map<MciDevice, std::unique_ptr<Device>> g_devices;
// MciClose does not give a number back, so an end message still queued for a closed device finds
// no device instead of a newer one.
MciDevice g_next_device = 1;
platform::MciNotifications g_notifications;

Device* Find(MciDevice device) {
  const auto found = g_devices.find(device);
  return found == g_devices.end() ? nullptr : found->second.get();
}

Fluid<fluid_settings_t> MakeSettings() {
  Fluid<fluid_settings_t> settings(new_fluid_settings());
  if (!settings) return settings;
  // Our ears, not a MIDI keyboard: nothing listens for input or a shell.
  fluid_settings_setint(settings.get(), "midi.autoconnect", 0);
  fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
  // This names the output file only; choosing the driver that writes to it is left to
  // ZENDREL_AUDIO_DRIVER.
  if (const char* file = std::getenv("ZENDREL_AUDIO_FILE"); file && *file) {
    fluid_settings_setstr(settings.get(), "audio.file.name", file);
  }
  return settings;
}

// Called by FluidSynth once for each driver name it knows. data is DriverBuiltIn's pair of the
// wanted name and the flag to raise; the comparison is of the characters, not of the pointers.
void NoteOption(void* data, const char*, const char* option) {
  auto* wanted = static_cast<std::pair<const std::string*, bool>*>(data);
  if (*wanted->first == option) wanted->second = true;
}

bool DriverBuiltIn(fluid_settings_t* settings, const std::string& name) {
  std::pair<const std::string*, bool> wanted{&name, false};
  fluid_settings_foreach_option(settings, "audio.driver", &wanted, NoteOption);
  return wanted.second;
}

// ALSA's playback and capture nodes have names such as pcmC0D0p; control or sequencer nodes alone
// do not count as a card.
bool HasSoundCard() {
  DIR* folder = opendir("/dev/snd");
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    if (std::string_view(entry->d_name).substr(0, 3) == "pcm") found = true;
  }
  closedir(folder);
  return found;
}

// The sound output, on the driver asked for or the first of the desktop's that works.
Fluid<fluid_audio_driver_t> MakeDriver(fluid_settings_t* settings, fluid_synth_t* synth,
                                       std::string& tried) {
  std::vector<std::string> drivers;
  // A driver asked for is the only one tried, with no falling back to the desktop's.
  if (const char* chosen = std::getenv("ZENDREL_AUDIO_DRIVER"); chosen && *chosen) {
    drivers.push_back(chosen);
  } else {
    drivers.assign(std::begin(kDesktopDrivers), std::end(kDesktopDrivers));
  }
  for (const std::string& name : drivers) {
    // Noted before the checks below, so the error text also lists drivers that were skipped, as in
    // "pipewire, pulseaudio, alsa".
    if (!tried.empty()) tried += ", ";
    tried += name;
    if (!DriverBuiltIn(settings, name)) continue;
    // ALSA reports a missing card on standard error by itself; ask it only where there is one.
    if (name == "alsa" && !HasSoundCard()) continue;
    if (fluid_settings_setstr(settings, "audio.driver", name.c_str()) != FLUID_OK) continue;
    Fluid<fluid_audio_driver_t> driver(new_fluid_audio_driver(settings, synth));
    if (driver) return driver;
  }
  return nullptr;
}

// Runs on the thread that renders the sound, so it only posts a message and leaves the work to
// HandleSequencerMessage. The exchange lets just the first tick at the end post: with 960 ticks in
// all, tick 960 posts and tick 961 finds the flag set. The message carries the device's number,
// not its address, as the device may be closed before it is handled.
int OnTick(void* data, int tick) {
  auto* device = static_cast<Device*>(data);
  fluid_player_t* player = device->engine->player.get();
  if (tick >= fluid_player_get_total_ticks(player) && !device->end_posted.exchange(true)) {
    platform::PostMessage(platform::Message{0, kPlayEnded, 0, static_cast<std::intptr_t>(device->id)});
  }
  return FLUID_OK;
}

// Builds the engine in a local and hands it to the device only when complete, so a failure leaves
// the device without one and the next play tries again. With an engine already there it does
// nothing and reports success.
std::uint32_t StartEngine(Device& device) {
  if (device.engine) return 0;
  auto engine = std::make_unique<Engine>();
  engine->settings = MakeSettings();
  if (!engine->settings) return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  engine->synth.reset(new_fluid_synth(engine->settings.get()));
  if (!engine->synth) return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  // The final 1 makes the channels pick their instruments anew, now from this font.
  if (fluid_synth_sfload(engine->synth.get(), device.sound_font.c_str(), 1) == FLUID_FAILED) {
    return Fail(platform::MCIERR_NO_SOUND_FONT, "The sound font " + device.sound_font + " could not be loaded");
  }
  engine->player.reset(new_fluid_player(engine->synth.get()));
  if (!engine->player ||
      fluid_player_add_mem(engine->player.get(), device.piece.data(), device.piece.size()) != FLUID_OK) {
    return Fail(platform::MCIERR_INVALID_FILE, "FluidSynth could not take the piece");
  }
  fluid_player_set_tick_callback(engine->player.get(), OnTick, &device);
  std::string tried;
  // The driver comes last because its thread starts to render at once; by then the font, the
  // player and the tick callback are in place.
  engine->driver = MakeDriver(engine->settings.get(), engine->synth.get(), tried);
  if (!engine->driver) {
    return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "No audio output could be made (tried " + tried + ")");
  }
  device.engine = std::move(engine);
  return 0;
}

// Whether sound can be made at all, without keeping anything of it.
std::uint32_t ProbeAudioOutput() {
  Fluid<fluid_settings_t> settings = MakeSettings();
  // One check below covers both failures, since missing settings also leave the synthesiser null.
  Fluid<fluid_synth_t> synth(settings ? new_fluid_synth(settings.get()) : nullptr);
  if (!synth) return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  std::string tried;
  // The driver is a temporary that is gone when the condition has been evaluated, so the sound
  // device is released at once, while the synthesiser it used still exists.
  if (!MakeDriver(settings.get(), synth.get(), tried)) {
    return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "No audio output could be made (tried " + tried + ")");
  }
  return 0;
}

// Stopping the player sends no further notes but does not end those already sounding, so they are
// turned off too, on all channels (-1). Before the first play there is no engine and nothing to
// do.
void Silence(Device& device) {
  if (!device.engine) return;
  fluid_player_stop(device.engine->player.get());
  fluid_synth_all_notes_off(device.engine->synth.get(), -1);
}

}  // namespace

// Returns whether the message was one of the sequencer's, even if nothing came of it. An end that
// was posted just before MciStop or MciClose arrives with playing false or the device gone, and is
// dropped without a notification.
bool x11::HandleSequencerMessage(const platform::Message& message) {
  if (message.message != kPlayEnded) return false;
  Device* device = Find(static_cast<MciDevice>(message.lparam));
  if (device && device->playing) {
    Silence(*device);
    device->playing = false;
    device->at_end = true;
    g_notifications.Ended(device->id);
  }
  return true;
}

// Checks the file, the sound font and the sound output here, so that their errors come from
// opening and not from the first play. The output is only probed; StartEngine makes the lasting
// one. On failure the caller's device is left as it was and no number is used up.
std::uint32_t platform::MciOpen(const std::string& element, WindowHandle window, bool notify,
                                MciDevice& device) {
  x11::PrepareToPost();
  // Errors and panics are kept for Fail to add to its text; the lower levels get no function,
  // which keeps them off standard error.
  fluid_set_log_function(FLUID_ERR, KeepFluidError, nullptr);
  fluid_set_log_function(FLUID_PANIC, KeepFluidError, nullptr);
  for (const int quiet : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(quiet, nullptr, nullptr);
  std::ifstream file(element, std::ios::binary);
  if (!file) return Fail(MCIERR_FILE_NOT_FOUND, "The music file " + element + " cannot be read");
  auto opened = std::make_unique<Device>();
  opened->piece.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!fluid_is_midifile(element.c_str())) {
    return Fail(MCIERR_INVALID_FILE, "The music file " + element + " is not a Standard MIDI File");
  }
  opened->sound_font = SoundFontPath();
  if (opened->sound_font.empty()) {
    return Fail(MCIERR_NO_SOUND_FONT, "No General MIDI sound font was found (set ZENDREL_SOUNDFONT)");
  }
  if (!fluid_is_soundfont(opened->sound_font.c_str())) {
    return Fail(MCIERR_NO_SOUND_FONT, "The sound font " + opened->sound_font + " cannot be read");
  }
  if (const std::uint32_t error = ProbeAudioOutput()) return error;
  opened->id = g_next_device++;
  device = opened->id;
  g_devices.emplace(device, std::move(opened));
  g_notifications.Completed(device, window, notify);
  return 0;
}

// The pending notification is settled while the device is still listed. Erasing then destroys the
// engine, which ends the sound thread.
std::uint32_t platform::MciClose(MciDevice device) {
  if (!Find(device)) return MCIERR_INVALID_DEVICE_ID;
  g_notifications.Interrupted(device);
  g_devices.erase(device);
  return 0;
}

std::uint32_t platform::MciIsPlaying(MciDevice device, bool& playing) {
  const Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  playing = found->playing;
  return 0;
}

// True from the handling of the end message, not from the last note, until MciSeekToStart clears
// it.
std::uint32_t platform::MciAtEnd(MciDevice device, bool& at_end) {
  const Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  at_end = found->at_end;
  return 0;
}

// Ends a running play as interrupted and leaves the device stopped; it does not play on from the
// start. Without an engine there is nothing to rewind.
std::uint32_t platform::MciSeekToStart(MciDevice device) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (found->playing) {
    Silence(*found);
    found->playing = false;
    g_notifications.Interrupted(device);
  }
  if (found->engine) fluid_player_seek(found->engine->player.get(), 0);
  found->at_end = false;
  return 0;
}

// The first call also builds the engine, so it can fail for want of a font or an output even
// though MciOpen found both.
std::uint32_t platform::MciPlay(MciDevice device, WindowHandle window, bool notify) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (const std::uint32_t error = StartEngine(*found)) return error;
  // At the end there is nothing left to play until a seek.
  if (!found->at_end) {
    // Cleared before the player starts: if it were still set from an earlier play, OnTick would
    // not post and the end would go unnoticed.
    found->end_posted = false;
    if (fluid_player_play(found->engine->player.get()) != FLUID_OK) {
      return Fail(MCIERR_INVALID_FILE, "FluidSynth could not play the piece");
    }
    found->playing = true;
  }
  g_notifications.Playing(device, window, notify);
  // A play asked for at the end registers its notification like any other and is reported as ended
  // straight away, since no tick will come to do it.
  if (found->at_end) g_notifications.Ended(device);
  return 0;
}

// Stopping a device that is not playing succeeds as well. An earlier play is reported as
// interrupted before this call reports its own completion. The position and at_end are not reset
// here.
std::uint32_t platform::MciStop(MciDevice device, WindowHandle window, bool notify) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (found->playing) Silence(*found);
  found->playing = false;
  g_notifications.Interrupted(device);
  g_notifications.Completed(device, window, notify);
  return 0;
}

// The detail stored by Fail wins over the general texts and stays until the same code fails again.
// An unknown device is reported without Fail, so it gets the fixed text.
std::string platform::MciErrorText(std::uint32_t error) {
  const auto detail = g_error_details.find(error);
  if (detail != g_error_details.end()) return detail->second;
  switch (error) {
    case MCIERR_INVALID_DEVICE_ID:
      return "The music device is not open";
    default:
      return "The music could not be played (error " + std::to_string(error) + ")";
  }
}

}  // namespace zendrel
