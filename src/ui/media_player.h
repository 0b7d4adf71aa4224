#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace zendrel {

class Form;

enum class TMPModes { mpNotReady, mpStopped, mpPlaying };
enum class TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// A player of the system's MIDI sequencer, owned by a form whose window its completion
// notifications come to. Each command leaves its result code in Error. Notify, when set,
// decides whether the next command that honours it (Open, Play, Stop) asks to be told of
// its completion; that command uses it up. Without it, Play asks and the others do not.
class MediaPlayer {
 public:
  explicit MediaPlayer(Form& owner);
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  std::string FileName;
  // At the end of the piece, Play seeks to the start first.
  bool AutoRewind = true;

  // Closes what is open, then opens a device on FileName; raises EMCIDeviceError with
  // the sequencer's text when that fails.
  void Open();
  void Close();
  TMPModes Mode();
  std::uint32_t Error() const { return error_; }
  void Play();
  void Stop();
  void SetNotify(bool notify) { notify_ = notify; }

  std::function<void()> OnNotify;
  TMPNotifyValues NotifyValue() const { return notify_value_; }

  // For the owner form: the sequencer's MM_MCINOTIFY for this player's device.
  bool HandleNotify(const platform::Message& message);

 private:
  bool TakeNotify(bool by_default);

  Form& owner_;
  platform::MciDevice device_ = 0;
  std::uint32_t error_ = 0;
  std::optional<bool> notify_;
  TMPNotifyValues notify_value_ = TMPNotifyValues::nvSuccessful;
};

}  // namespace zendrel
