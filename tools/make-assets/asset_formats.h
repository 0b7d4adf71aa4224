#pragma once

#include <array>
#include <string>

// Facts about the asset files that the saver's decoders depend on.
namespace formats {

constexpr int background_width = 1024;
constexpr int background_height = 768;
constexpr int jpeg_density_dpi = 300;

constexpr int frame_width = 141;
constexpr int frame_height = 143;
constexpr int frame_count = 40;
constexpr int strip_width = frame_width * frame_count;
constexpr int sprite_ground = 254;
constexpr int sprite_clearance = 4;

constexpr int mask_first_column = 540;
constexpr int mask_width = background_width - mask_first_column;
constexpr int mask_height = background_height;

constexpr int emblem_width = 180;
constexpr int emblem_height = 88;

constexpr int midi_division = 384;
constexpr int beats_per_bar = 3;
constexpr int ticks_per_bar = midi_division * beats_per_bar;
constexpr int tempo_us_per_quarter = 400000;
constexpr int music_tracks = 5;

// The Windows program's icon: one 32-bit image of each size, smallest first.
constexpr std::array<int, 3> icon_sizes{16, 32, 48};
// The Linux desktop entry's icon: one PNG of each size, for the hicolor theme.
constexpr std::array<int, 2> desktop_icon_sizes{48, 256};

} // namespace formats

namespace asset_names {

constexpr const char* background = "background.jpg";
constexpr const char* sprites = "sprites.bmp";
constexpr const char* mask = "mask.bmp";
constexpr const char* emblem = "emblem.bmp";
constexpr const char* music = "music.mid";
constexpr const char* icon = "zendrel-saver.ico";
// zendrel-saver-SIZE.png for each of the desktop icon's sizes.
inline std::string desktop_icon(int size) { return "zendrel-saver-" + std::to_string(size) + ".png"; }

} // namespace asset_names
