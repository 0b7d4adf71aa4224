#include "saver/music.h"

#include <string>
#include <vector>

#include "dialogs/settings.h"
#include "platform/platform.h"
#include "scene/raster.h"
#include "ui/exception.h"

namespace zendrel {

void SetUpMusic(MediaPlayer& player) {
  const std::vector<unsigned char> music = MusicPiece();
  const std::string error =
      platform::WriteWholeFile(GetTempDir() + kMusicFileName, music.data(), music.size());
  if (!error.empty()) throw EInOutError(error);
  player.FileName = GetTempDir() + kMusicFileName;
  // The player, and with it the sound output, only for music that plays: with the music
  // off nothing of the audio stack is touched, and what an earlier show opened goes.
  if (SoundOn) player.Open();
  else player.Close();
}

void CheckMusic(MediaPlayer& player) {
  if (!SoundOn) return;
  if (player.Mode() == TMPModes::mpPlaying) return;
  if (player.Error() == 0) player.Play();
  player.SetNotify(true);
}

void RestartMusic(MediaPlayer& player) {
  if (!SoundOn || player.NotifyValue() != TMPNotifyValues::nvSuccessful) return;
  player.Play();
  player.SetNotify(true);
}

void StopMusic(MediaPlayer& player) {
  if (!SoundOn) return;
  if (player.Mode() != TMPModes::mpPlaying) return;
  player.SetNotify(false);
  player.Stop();
  player.SetNotify(true);
}

}  // namespace zendrel
