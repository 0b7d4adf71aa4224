#pragma once

#include <vector>

#include "ui/media_player.h"

namespace zendrel {

// The saver's music, in the steps that the saver window's handlers run: written to
// "tmp.mid" at every show and opened there when the music is on, started and restarted
// by the ticks and the player's notification, stopped at hide.
void SetUpMusic(MediaPlayer& player);
// The piece that SetUpMusic writes: the embedded music (saver/embedded_music.cpp). A test
// build links a piece of its own in its place.
std::vector<unsigned char> MusicPiece();
// The music file's name in the temp folder.
constexpr const char* kMusicFileName = "tmp.mid";
void CheckMusic(MediaPlayer& player);
void RestartMusic(MediaPlayer& player);
void StopMusic(MediaPlayer& player);

}  // namespace zendrel
