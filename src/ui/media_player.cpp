/*
 * Drives one sequencer device through the platform's MCI calls and keeps the latest result code.
 * Open obtains the device that the other commands use and Close gives it up; a device of 0 means
 * none is open. Completion arrives separately, as a message that HandleNotify matches to the
 * device before calling OnNotify.
 */
#include "ui/media_player.h"

#include "ui/exception.h"
#include "ui/form.h"

namespace zendrel {

MediaPlayer::MediaPlayer(Form& owner) : owner_(owner) { owner_.AddMediaPlayer(this); }

MediaPlayer::~MediaPlayer() {
  owner_.RemoveMediaPlayer(this);
  Close();
}

bool MediaPlayer::TakeNotify(bool by_default) {
  const bool notify = notify_.value_or(by_default);
  notify_.reset();
  return notify;
}

void MediaPlayer::Open() {
  Close();
  // Taken before the attempt, so a failed open uses up the request too.
  const bool notify = TakeNotify(false);
  platform::MciDevice device = 0;
  error_ = platform::MciOpen(FileName, owner_.Handle(), notify, device);
  if (error_ != 0) throw EMCIDeviceError(platform::MciErrorText(error_));
  // Stored only on success: after a failure it stays 0 and Close has nothing to do.
  device_ = device;
}

void MediaPlayer::Close() {
  if (device_ == 0) return;
  error_ = platform::MciClose(device_);
  device_ = 0;
}

TMPModes MediaPlayer::Mode() {
  bool playing = false;
  error_ = platform::MciIsPlaying(device_, playing);
  if (error_ != 0) return TMPModes::mpNotReady;
  return playing ? TMPModes::mpPlaying : TMPModes::mpStopped;
}

void MediaPlayer::Play() {
  const bool notify = TakeNotify(true);
  if (AutoRewind) {
    bool at_end = false;
    error_ = platform::MciAtEnd(device_, at_end);
    // The query and the seek share one code, so a failure of either ends Play with that code in
    // Error.
    if (error_ == 0 && at_end) error_ = platform::MciSeekToStart(device_);
    if (error_ != 0) return;
  }
  error_ = platform::MciPlay(device_, owner_.Handle(), notify);
}

void MediaPlayer::Stop() {
  const bool notify = TakeNotify(false);
  error_ = platform::MciStop(device_, owner_.Handle(), notify);
}

bool MediaPlayer::HandleNotify(const platform::Message& message) {
  // Turns away messages for another device, and late ones that arrive after Close.
  if (device_ == 0 || static_cast<platform::MciDevice>(message.lparam) != device_) return false;
  switch (message.wparam) {
    case platform::MCI_NOTIFY_SUPERSEDED:
      notify_value_ = TMPNotifyValues::nvSuperseded;
      break;
    case platform::MCI_NOTIFY_ABORTED:
      notify_value_ = TMPNotifyValues::nvAborted;
      break;
    case platform::MCI_NOTIFY_FAILURE:
      notify_value_ = TMPNotifyValues::nvFailure;
      break;
    default:
      notify_value_ = TMPNotifyValues::nvSuccessful;
  }
  // Called after the value is stored, so the handler can read NotifyValue.
  if (OnNotify) OnNotify();
  return true;
}

}  // namespace zendrel
