/*
 * Copies the music data built into the program into a new vector.
 */
#include "saver/music.h"
#include "scene/assets.h"

namespace zendrel {

std::vector<unsigned char> MusicPiece() { return {MusicData, MusicData + MusicDataSize}; }

}  // namespace zendrel
