// The MIDI sequencer on FluidSynth, driven as MCI drives a device.
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mci_notify.h"
#include "platform/platform.h"
#include "platform/linux/fluid_output.h"
#include "platform/linux/private_folder.h"
#include "platform/linux/sound_check.h"
#include "platform/linux/linux_os.h"

namespace zendrel {

namespace {

using platform::MciDevice;

// Posted by the synthesiser's thread when a play has reached the end of the piece.
constexpr std::uint32_t kPlayEnded = 0x8000 + 0x3B9;

std::map<std::uint32_t, std::string> g_error_details;  // the latest of each code

std::uint32_t Keep(linux_os::MciFailure failure) {
  if (failure.error != 0) g_error_details[failure.error] = std::move(failure.detail);
  return failure.error;
}

std::uint32_t Fail(std::uint32_t error, std::string detail) {
  return Keep(linux_os::Failure(error, std::move(detail)));
}

template <class T>
using Fluid = linux_os::FluidPtr<T>;

// The synthesiser and its sound output; made at the first play, so that a saver whose
// music stays off holds no sound font and keeps no sound device busy.
struct Engine {
  Fluid<fluid_settings_t> settings;
  Fluid<fluid_synth_t> synth;
  Fluid<fluid_audio_driver_t> driver;
  Fluid<fluid_player_t> player;  // the last to be made, the first to go
  ~Engine() {
    driver.reset();  // no more calls from the sound thread after this
    player.reset();
  }
};

// The user's MIDI port, as the system's sequencer has one: one device of the user's
// plays at a time, so that the instances that a daemon runs, one a monitor, make one
// sound. Taken by a play, let go by a stop or the device's close, and by the kernel when
// the process ends; until then a play of another device fails, and a later one takes it.
class MidiPort {
 public:
  MidiPort() = default;
  ~MidiPort() { Release(); }
  MidiPort(const MidiPort&) = delete;
  MidiPort& operator=(const MidiPort&) = delete;

  // False while another device holds it. Where no lock can be had, every device plays.
  bool Take() {
    if (held_) return true;
    if (lock_ < 0) lock_ = linux_os::OpenLockFile(kLockName);
    if (lock_ < 0) return true;
    if (flock(lock_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return true;
    }
    return errno != EWOULDBLOCK;
  }
  void Release() {
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
    held_ = false;
  }

 private:
  static constexpr const char* kLockName = "Zendrel_Saver_MIDI";
  int lock_ = -1;
  bool held_ = false;
};

struct Device {
  MciDevice id = 0;
  std::vector<unsigned char> piece;
  std::string sound_font;
  MidiPort port;  // let go only once the engine has gone
  std::unique_ptr<Engine> engine;
  bool playing = false;
  bool at_end = false;
  std::atomic<bool> end_posted{false};
};

// The program's: the sequencer works with no display open.
std::map<MciDevice, std::unique_ptr<Device>> g_devices;
MciDevice g_next_device = 1;
platform::MciNotifications g_notifications;

Device* Find(MciDevice device) {
  const auto found = g_devices.find(device);
  return found == g_devices.end() ? nullptr : found->second.get();
}

int OnTick(void* data, int tick) {
  auto* device = static_cast<Device*>(data);
  fluid_player_t* player = device->engine->player.get();
  if (tick >= linux_os::Fluid().fluid_player_get_total_ticks(player) && !device->end_posted.exchange(true)) {
    platform::PostMessage(platform::Message{0, kPlayEnded, 0, static_cast<std::intptr_t>(device->id)});
  }
  return FLUID_OK;
}

std::uint32_t StartEngine(Device& device) {
  if (device.engine) return 0;
  std::string unloaded;
  if (!linux_os::OpenFluid(unloaded)) return Keep({platform::MCIERR_NO_AUDIO_OUTPUT, unloaded});
  const linux_os::FluidLibrary& fluid = linux_os::Fluid();
  auto engine = std::make_unique<Engine>();
  engine->settings = linux_os::MakeSettings();
  if (!engine->settings) return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  engine->synth.reset(fluid.new_fluid_synth(engine->settings.get()));
  if (!engine->synth) return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "FluidSynth could not start");
  if (fluid.fluid_synth_sfload(engine->synth.get(), device.sound_font.c_str(), 1) == FLUID_FAILED) {
    return Fail(platform::MCIERR_NO_SOUND_FONT, "The sound font " + device.sound_font + " could not be loaded");
  }
  engine->player.reset(fluid.new_fluid_player(engine->synth.get()));
  if (!engine->player ||
      fluid.fluid_player_add_mem(engine->player.get(), device.piece.data(), device.piece.size()) != FLUID_OK) {
    return Fail(platform::MCIERR_INVALID_FILE, "FluidSynth could not take the piece");
  }
  fluid.fluid_player_set_tick_callback(engine->player.get(), OnTick, &device);
  std::string tried;
  engine->driver = linux_os::MakeDriver(engine->settings.get(), engine->synth.get(), tried);
  if (!engine->driver) {
    return Fail(platform::MCIERR_NO_AUDIO_OUTPUT, "No audio output could be made (tried " + tried + ")");
  }
  device.engine = std::move(engine);
  return 0;
}

void Silence(Device& device) {
  if (!device.engine) return;
  linux_os::Fluid().fluid_player_stop(device.engine->player.get());
  linux_os::Fluid().fluid_synth_all_notes_off(device.engine->synth.get(), -1);
}

}  // namespace

bool linux_os::HandleSequencerMessage(const platform::Message& message) {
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

std::uint32_t platform::MciOpen(const std::string& element, WindowHandle window, bool notify,
                                MciDevice& device) {
  linux_os::PrepareToPost();
  std::ifstream file(element, std::ios::binary);
  if (!file) return Fail(MCIERR_FILE_NOT_FOUND, "The music file " + element + " cannot be read");
  auto opened = std::make_unique<Device>();
  opened->piece.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (const std::uint32_t error = Keep(linux_os::CheckPlayableApart(element))) return error;
  opened->sound_font = linux_os::SoundFontPath();
  opened->id = g_next_device++;
  device = opened->id;
  g_devices.emplace(device, std::move(opened));
  g_notifications.Completed(device, window, notify);
  return 0;
}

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

std::uint32_t platform::MciAtEnd(MciDevice device, bool& at_end) {
  const Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  at_end = found->at_end;
  return 0;
}

std::uint32_t platform::MciSeekToStart(MciDevice device) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (found->playing) {
    Silence(*found);
    found->playing = false;
    g_notifications.Interrupted(device);
  }
  if (found->engine) linux_os::Fluid().fluid_player_seek(found->engine->player.get(), 0);
  found->at_end = false;
  return 0;
}

std::uint32_t platform::MciPlay(MciDevice device, WindowHandle window, bool notify) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (!found->port.Take()) return Keep({MCIERR_SEQ_PORT_INUSE, "Another saver of yours plays the music"});
  if (const std::uint32_t error = StartEngine(*found)) {
    found->port.Release();
    return error;
  }
  // At the end there is nothing left to play until a seek.
  if (!found->at_end) {
    found->end_posted = false;
    if (linux_os::Fluid().fluid_player_play(found->engine->player.get()) != FLUID_OK) {
      found->port.Release();
      return Fail(MCIERR_INVALID_FILE, "FluidSynth could not play the piece");
    }
    found->playing = true;
  }
  g_notifications.Playing(device, window, notify);
  if (found->at_end) g_notifications.Ended(device);
  return 0;
}

std::uint32_t platform::MciStop(MciDevice device, WindowHandle window, bool notify) {
  Device* found = Find(device);
  if (!found) return MCIERR_INVALID_DEVICE_ID;
  if (found->playing) Silence(*found);
  found->playing = false;
  found->port.Release();
  g_notifications.Interrupted(device);
  g_notifications.Completed(device, window, notify);
  return 0;
}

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
