/*
 * Generates the asset files into the directory named on the command line, then checks the result.
 * write_assets paints the pictures, encodes each in memory and writes it out; the background and
 * the sprite strip are kept because the icons are drawn from them as well. A standard exception
 * from any of these steps ends the run with a message, so check_assets runs only after all the
 * writes have returned. The exit code is 2 for wrong usage, 1 for a failed run or check and 0 for
 * success.
 */
#include "asset_formats.h"
#include "atomic_file.h"
#include "background_art.h"
#include "bmp_writer.h"
#include "emblem_art.h"
#include "ico_writer.h"
#include "icon_art.h"
#include "jpeg_writer.h"
#include "music.h"
#include "png_writer.h"
#include "self_check.h"
#include "sprite_art.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int jpeg_quality = 90;

void write_assets(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    Background background = paint_background();
    write_file_atomically(
        directory / asset_names::background, encode_jpeg(background.picture, jpeg_quality, formats::jpeg_density_dpi));
    write_file_atomically(directory / asset_names::mask, encode_bmp_mono(background.mask));
    IndexedImage sprites = make_sprite_strip();
    write_file_atomically(directory / asset_names::sprites, encode_bmp_rle8(sprites));
    write_file_atomically(directory / asset_names::emblem, encode_bmp_rgb24(make_emblem()));
    write_file_atomically(directory / asset_names::music, compose_music());
    write_file_atomically(directory / asset_names::icon,
        encode_ico(make_icon_images(background.picture, sprites, {formats::icon_sizes.begin(), formats::icon_sizes.end()})));
    // make_icon_images returns one image per size in the same order, so index i pairs an image
    // with its size for the file name.
    const std::vector<int> desktop_sizes(formats::desktop_icon_sizes.begin(), formats::desktop_icon_sizes.end());
    const std::vector<RgbImage> desktop_icons = make_icon_images(background.picture, sprites, desktop_sizes);
    for (std::size_t i = 0; i < desktop_icons.size(); ++i)
        write_file_atomically(directory / asset_names::desktop_icon(desktop_sizes[i]), encode_png(desktop_icons[i]));
}

} // namespace

int main(int argc, char** argv)
{
    // Tested left to right, so argv[1] is read only if present. A directory whose name starts with
    // a dash can be passed as ./-name.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << "usage: zendrel-make-assets OUTDIR\n"
                     "Writes background.jpg, sprites.bmp, mask.bmp, emblem.bmp, music.mid,\n"
                     "zendrel-saver.ico and zendrel-saver-SIZE.png into OUTDIR.\n";
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    try {
        write_assets(directory);
    } catch (const std::exception& error) {
        std::cerr << "zendrel-make-assets: " << error.what() << "\n";
        return 1;
    }
    if (!check_assets(directory, std::cout)) {
        std::cerr << "zendrel-make-assets: self-check failed\n";
        return 1;
    }
    return 0;
}
