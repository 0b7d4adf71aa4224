#pragma once

#include <cstddef>

namespace zendrel {

// The five files carried inside the program, each byte for byte as in assets/.
extern const unsigned char BackgroundData[];  // JPEG, 1024 x 768
extern const std::size_t BackgroundDataSize;
extern const unsigned char SpriteStripData[];  // BMP, RLE8, 40 frames side by side
extern const std::size_t SpriteStripDataSize;
extern const unsigned char MaskData[];  // BMP, 1 bit, 484 x 768
extern const std::size_t MaskDataSize;
extern const unsigned char EmblemData[];  // BMP, 24 bits, 180 x 88
extern const std::size_t EmblemDataSize;
extern const unsigned char MusicData[];  // Standard MIDI File
extern const std::size_t MusicDataSize;

}  // namespace zendrel
