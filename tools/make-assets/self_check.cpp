/*
 * Reads each written asset back and tests its bytes against the constants in formats, so a wrong
 * file is reported by name with a reason. check_assets pairs file names with check functions; each
 * takes the whole file as bytes and returns a short summary, or throws at the first rule that does
 * not hold. The three bitmap checks share read_bmp_header, the music check passes each MTrk chunk
 * to read_track, and the desktop icons are also decoded by cairo. Within a check, header facts
 * come first because later offsets are worked out from them.
 */
#include "self_check.h"

#include "asset_formats.h"
#include "atomic_file.h"
#include "byte_io.h"
#include "cairo_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Deriving from runtime_error lets check_assets catch this together with library errors, such as
// the out_of_range thrown by file.at, and print what() as the reason.
struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The message is an ordinary argument, so it is built on passing calls too. The condition is
// evaluated before the call, so a length test must come first in an && chain that goes on to index
// the file.
void require(bool condition, const std::string& what)
{
    if (!condition)
        throw CheckFailed(what);
}

// planes and bit_count take two bytes each in the file and are widened here. Width and height are
// signed, as in the format, so a top-down bitmap with a negative height cannot match a positive
// size.
struct BmpHeader {
    std::uint32_t file_size, pixel_offset, info_size, compression, image_size, colours_used;
    std::int32_t width, height;
    std::uint32_t planes, bit_count;
};

// The 54 bytes are the 14-byte file header plus the 40-byte info header, so one size test covers
// each field read below. Dimensions, depth and compression differ between the bitmaps and are left
// to the caller.
BmpHeader read_bmp_header(const Bytes& file)
{
    require(file.size() >= 54 && file[0] == 'B' && file[1] == 'M', "not a BMP file");
    BmpHeader h{};
    h.file_size = get_le32(file, 2);
    h.pixel_offset = get_le32(file, 10);
    h.info_size = get_le32(file, 14);
    h.width = std::int32_t(get_le32(file, 18));
    h.height = std::int32_t(get_le32(file, 22));
    h.planes = get_le16(file, 26);
    h.bit_count = get_le16(file, 28);
    h.compression = get_le32(file, 30);
    h.image_size = get_le32(file, 34);
    h.colours_used = get_le32(file, 46);
    require(h.file_size == file.size(), "bfSize differs from the file size");
    require(h.info_size == 40, "info header is not 40 bytes");
    require(h.planes == 1, "planes is not 1");
    return h;
}

// The table follows the 54 header bytes, which relies on the 40-byte info header that
// read_bmp_header insists on. Entry 2 has blue at byte 62, green at 63 and red at 64; the fourth
// byte is ignored. An index past the end of the file throws.
std::array<std::uint8_t, 3> palette_entry(const Bytes& file, int index)
{
    std::size_t at = 54 + 4 * std::size_t(index);
    return {file.at(at + 2), file.at(at + 1), file.at(at)}; // stored blue, green, red
}

// Works in two stages: the RLE stream is decoded into a top-down array of palette indices, then
// each frame of the strip is inspected by colour.
std::string check_sprites(const Bytes& file)
{
    BmpHeader h = read_bmp_header(file);
    require(h.width == formats::strip_width && h.height == formats::frame_height, "wrong dimensions");
    require(h.bit_count == 8 && h.compression == 1, "not 8-bit RLE8");
    // 1078 is the 54 header bytes plus 256 palette entries of 4 bytes.
    require(h.pixel_offset == 1078, "pixel data not at offset 1078");
    require(h.image_size == file.size() - 1078, "biSizeImage is not the RLE data size");
    // In an 8-bit bitmap a count of zero stands for the full 256 entries.
    require(h.colours_used == 0 || h.colours_used == 256, "colour table is not 256 entries");

    // Decode the RLE8 stream, checking its structure as we go.
    std::vector<std::uint8_t> pixels(std::size_t(h.width) * h.height, 0);
    std::size_t at = 1078;
    int row = 0; // counted from the bottom
    int x = 0;
    int end_of_lines = 0;
    bool end_of_bitmap = false;
    while (!end_of_bitmap) {
        // Codes are read as byte pairs, so both bytes must be there. This test also ends the loop
        // when the end-of-bitmap code is missing.
        require(at + 1 < file.size(), "RLE data ends without end-of-bitmap");
        std::uint8_t count = file[at++];
        std::uint8_t value = file[at++];
        if (count > 0) {
            // Tested before writing, so a run cannot spill into the next row. After an end-of-line
            // on the top row, row equals the height and a further run is refused.
            require(x + count <= h.width && row < h.height, "encoded run overflows a row");
            // Rows are stored bottom up, so stored row 0 lands on the last line of pixels.
            for (int i = 0; i < count; ++i)
                pixels[std::size_t(h.height - 1 - row) * h.width + std::size_t(x++)] = value;
        } else if (value == 0 || value == 1) {
            // After a zero count, 0 ends the line and 1 ends the bitmap. Both need a full row, so
            // no pixel is left for a decoder to fill in. An extra end-of-line just before
            // end-of-bitmap fails as well, because x is back at 0.
            require(x == h.width, "row " + std::to_string(row) + " is not complete");
            x = 0;
            ++row;
            if (value == 0)
                ++end_of_lines;
            else
                end_of_bitmap = true;
        } else {
            // Code 2 is a jump that would leave pixels unwritten. From 3 up, the value is the
            // number of literal indices that follow.
            require(value >= 3, "delta code in RLE data");
            require(x + value <= h.width && at + value <= file.size(), "absolute run overflows a row");
            for (int i = 0; i < value; ++i)
                pixels[std::size_t(h.height - 1 - row) * h.width + std::size_t(x++)] = file[at++];
            // Literal runs are padded to an even length: 5 indices take 6 bytes. If the pad were
            // not skipped, it would be read as the count of the next pair.
            if (value % 2 != 0) {
                require(file.at(at) == 0, "absolute run padding is not zero");
                ++at;
            }
        }
    }
    require(at == file.size(), "data after end-of-bitmap");
    require(row == h.height, "wrong number of rows");
    // The end-of-bitmap code closes the last row itself. Three rows would need two end-of-lines,
    // leaving row at 3 and this count at 2.
    require(end_of_lines == h.height - 1, "expected " + std::to_string(h.height - 1) + " end-of-line codes");

    // Pixels are compared by colour, not by palette index, so two entries holding the ground
    // colour both count as ground.
    auto colour_at = [&](int x, int y) { return palette_entry(file, pixels[std::size_t(y) * h.width + x]); };
    auto is_ground = [](const std::array<std::uint8_t, 3>& c) {
        return c[0] == formats::sprite_ground && c[1] == formats::sprite_ground && c[2] == formats::sprite_ground;
    };
    const int margin = formats::sprite_clearance;
    for (int k = 0; k < formats::frame_count; ++k) {
        const std::string frame = "frame " + std::to_string(k);
        const int left = k * formats::frame_width;
        bool figure = false;
        for (int y = 0; y < formats::frame_height; ++y)
            for (int fx = 0; fx < formats::frame_width; ++fx) {
                auto c = colour_at(left + fx, y);
                bool ground = is_ground(c);
                // Marks a band of margin pixels along all four sides of the frame. A margin of at
                // least 1 is what keeps the neighbour look-up below inside the frame.
                bool edge = y < margin || fx < margin || y >= formats::frame_height - margin
                    || fx >= formats::frame_width - margin;
                require(ground || !edge, frame + " reaches its edge");
                figure = figure || !ground;
                // A colour next to the ground would show as a fringe; only
                // the grey outline ramp may touch it.
                bool grey = c[0] == c[1] && c[1] == c[2];
                // Ground has three equal components, so it counts as grey and is skipped here.
                // Each coloured pixel inside the band has its 3x3 block tested, diagonals
                // included.
                for (int dy = -1; dy <= 1 && !grey && !edge; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        require(
                            !is_ground(colour_at(left + fx + dx, y + dy)), frame + " has colour touching the ground");
            }
        require(figure, frame + " is empty");
    }
    std::ostringstream out;
    out << h.width << "x" << h.height << " RLE8, " << end_of_lines << " end-of-lines + end-of-bitmap, "
        << formats::frame_count << " frames clear of their edges, ground " << formats::sprite_ground
        << ", colours fenced by grey outline";
    return out.str();
}

// Rows are visited in stored order, bottom first; that is enough because only the left column and
// the total count matter.
std::string check_mask(const Bytes& file)
{
    BmpHeader h = read_bmp_header(file);
    require(h.width == formats::mask_width && h.height == formats::mask_height, "wrong dimensions");
    require(h.bit_count == 1 && h.compression == 0, "not uncompressed 1-bit");
    // 62 is the 54 header bytes plus two palette entries of 4 bytes.
    require(h.pixel_offset == 62, "pixel data not at offset 62");
    auto black = palette_entry(file, 0);
    auto white = palette_entry(file, 1);
    require(black == std::array<std::uint8_t, 3>{0, 0, 0} && white == std::array<std::uint8_t, 3>{255, 255, 255},
        "colour table is not black, white");
    // 64 bytes hold 512 one-bit pixels. The size test that follows makes the raw row pointer valid
    // for each of the rows.
    const std::size_t stride = 64;
    require(file.size() == 62 + stride * std::size_t(h.height), "wrong pixel data size");
    std::size_t set = 0;
    for (int y = 0; y < h.height; ++y) {
        const std::uint8_t* row = &file[62 + stride * std::size_t(y)];
        // The top bit of a row's first byte is its leftmost pixel.
        require((row[0] & 0x80) == 0, "mask column 0 is set");
        // The leftmost pixel of each byte is its highest bit: x = 10 reads byte 1 shifted right by
        // 5.
        for (int x = 0; x < h.width; ++x)
            set += (row[x / 8] >> (7 - x % 8)) & 1;
    }
    require(set > 0, "mask is empty");
    std::ostringstream out;
    out << h.width << "x" << h.height << " 1-bit, " << set << " foreground pixels ("
        << (100 * set / (std::size_t(h.width) * h.height)) << "%)";
    return out.str();
}

// The ink is taken from the picture: one pass finds the pixel with the lowest green, a second
// tests each pixel as a blend of white and that ink. The passes cannot be merged, since the blend
// needs the final ink.
std::string check_emblem(const Bytes& file)
{
    BmpHeader h = read_bmp_header(file);
    require(h.width == formats::emblem_width && h.height == formats::emblem_height, "wrong dimensions");
    require(h.bit_count == 24 && h.compression == 0, "not uncompressed 24-bit");
    require(h.pixel_offset == 54, "pixel data not at offset 54");
    // 540 bytes hold 180 pixels of 3 bytes, already a multiple of four as bitmap rows must be.
    const std::size_t stride = 540;
    require(file.size() == 54 + stride * std::size_t(h.height), "wrong pixel data size");
    // Every pixel must lie between white and the ink, as measured by green.
    std::size_t inked = 0;
    // Starting from white means an all-white picture keeps a green of 255 and fails the solid ink
    // test.
    std::array<int, 3> ink{255, 255, 255};
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            std::size_t at = 54 + stride * std::size_t(y) + 3 * std::size_t(x);
            if (file[at + 1] < ink[1])
                ink = {file[at + 2], file[at + 1], file[at]};
        }
    // This also keeps the divisor 255 - ink[1] below at 192 or more.
    require(ink[1] < 64, "emblem has no solid ink");
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x) {
            std::size_t at = 54 + stride * std::size_t(y) + 3 * std::size_t(x);
            // Green gives the share of ink, and red and blue must agree with it within 2.5. With
            // ink 15,55,95, a green of 155 gives a weight of 0.5, so red must be near 135 and blue
            // near 175.
            double weight = (255.0 - file[at + 1]) / (255.0 - ink[1]);
            double red = 255 - weight * (255 - ink[0]);
            double blue = 255 - weight * (255 - ink[2]);
            require(std::abs(file[at + 2] - red) <= 2.5 && std::abs(file[at] - blue) <= 2.5,
                "pixel off the white-to-ink line");
            inked += file[at + 1] < 255;
        }
    std::ostringstream out;
    out << h.width << "x" << h.height << " 24-bit, ink " << ink[0] << "," << ink[1] << "," << ink[2] << ", " << inked
        << " inked pixels on white";
    return out.str();
}

// Walks the marker segments from the one after SOI up to the start of scan, collecting facts as
// they turn up. What must be present is judged only after the loop, so the tables and the frame
// header may come in any order.
std::string check_background(const Bytes& file)
{
    require(file.size() > 4 && file[0] == 0xFF && file[1] == 0xD8, "no SOI marker");
    require(file[file.size() - 2] == 0xFF && file[file.size() - 1] == 0xD9, "does not end with EOI");
    // Bit counts of the four standard Huffman tables.
    const std::map<int, std::array<int, 16>> standard{
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    std::size_t at = 2;
    int quant_tables = 0;
    std::set<int> huffman_tables;
    bool jfif = false;
    bool frame = false;
    while (true) {
        require(at + 4 <= file.size() && file[at] == 0xFF, "broken marker structure");
        std::uint8_t marker = file[at + 1];
        // The length counts its own two bytes but not the marker. A length of 67 means a 65-byte
        // body, with the next marker right after it.
        std::size_t length = get_be16(file, at + 2);
        std::size_t body = at + 4;
        require(body + length - 2 <= file.size(), "segment runs past the end");
        // Five bytes are compared, the name and its terminating zero. A length of 16 guarantees
        // the fixed fields read below; an APP0 segment of another kind is passed over.
        if (marker == 0xE0 && length >= 16
            && std::equal(file.begin() + std::ptrdiff_t(body), file.begin() + std::ptrdiff_t(body + 5), "JFIF")) {
            require(file[body + 5] == 1 && file[body + 6] == 1, "JFIF version is not 1.01");
            require(file[body + 7] == 1, "density unit is not dots per inch");
            require(get_be16(file, body + 8) == formats::jpeg_density_dpi
                    && get_be16(file, body + 10) == formats::jpeg_density_dpi,
                "density is not 300 x 300");
            jfif = true;
        } else if (marker == 0xDB) {
            // One segment may hold several tables. Each is a byte with the precision in its high
            // four bits, then 64 values of one or two bytes, so 65 or 129 bytes in all.
            for (std::size_t p = body; p < body + length - 2;) {
                p += 1 + ((file[p] >> 4) ? 128 : 64);
                ++quant_tables;
            }
        } else if (marker == 0xC4) {
            for (std::size_t p = body; p < body + length - 2;) {
                // The high four bits tell DC from AC and the low four give the table number, so
                // 0x10 is AC table 0.
                int id = file[p];
                std::array<int, 16> bits{};
                int symbols = 0;
                for (int i = 0; i < 16; ++i)
                    symbols += bits[std::size_t(i)] = file[p + 1 + std::size_t(i)];
                require(standard.count(id) && standard.at(id) == bits, "Huffman table is not a standard one");
                huffman_tables.insert(id);
                // A table is its id, 16 counts and the symbols. For id 0x00 the counts add up to
                // 12, so the step is 29 bytes.
                p += 17 + std::size_t(symbols);
            }
        } else if (marker == 0xC0) {
            require(file[body] == 8, "sample precision is not 8");
            require(get_be16(file, body + 1) == formats::background_height
                    && get_be16(file, body + 3) == formats::background_width,
                "wrong dimensions");
            require(file[body + 5] == 3, "not three components");
            // Each component has three bytes from body + 6: id, sampling factors, quantisation
            // table. The first is sampled twice as finely as the others in both directions, which
            // is 4:2:0.
            require(file[body + 7] == 0x22 && file[body + 10] == 0x11 && file[body + 13] == 0x11,
                "sampling is not 2x2, 1x1, 1x1");
            frame = true;
        } else if (marker == 0xDD) {
            require(false, "has a restart interval");
        } else if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            // 0xC4, 0xC8 and 0xCC lie in the same range but are not frame headers, so the
            // condition leaves them out.
            require(false, "not a baseline frame");
        } else if (marker == 0xDA) {
            require(file[body] == 3, "scan is not interleaved over three components");
            // Leaves at on the scan marker, from which scan_start is computed.
            break;
        }
        at = body + length - 2;
    }
    require(jfif && frame, "missing JFIF or frame header");
    require(quant_tables == 2, "expected two quantisation tables");
    // Ids are kept in a set, so a repeated table does not count twice and four ids mean that each
    // standard table is present.
    require(huffman_tables.size() == 4, "expected four Huffman tables");
    // Only stuffed bytes may follow 0xFF inside the single scan, up to EOI.
    std::size_t scan_start = at + 2 + get_be16(file, at + 2);
    // The bound stops p short of the closing EOI pair. Restart markers are refused here too.
    for (std::size_t p = scan_start; p + 2 < file.size(); ++p)
        require(!(file[p] == 0xFF && file[p + 1] != 0x00), "marker inside the scan: not a single scan");
    std::ostringstream out;
    out << formats::background_width << "x" << formats::background_height
        << " baseline JFIF 1.01, 300 dpi, 4:2:0, 2 DQT, 4 standard DHT, one scan, EOI";
    return out.str();
}

// What read_track records for check_music to judge, since the first track must meet other rules
// than the rest. The two byte vectors stay empty if their event is absent, and a later event
// replaces an earlier one.
struct TrackSummary {
    std::uint32_t end_tick = 0;
    std::set<int> channels;
    int program_changes = 0;
    bool note_before_program = false;
    bool channel_events = false;
    bool stuck_notes = false;
    int notes = 0;
    Bytes time_signature;
    Bytes tempo;
};

// Reads the events in [begin, end). Broken structure throws here, while musical facts are only
// recorded.
TrackSummary read_track(const Bytes& file, std::size_t begin, std::size_t end)
{
    TrackSummary track;
    // Counts rather than flags, so overlapping notes of one pitch need as many note-offs. Channel
    // 2, pitch 60 has the key 572.
    std::map<int, int> active; // (channel << 8 | pitch) -> count
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::size_t at = begin;
    bool finished = false;
    // Seven bits per byte, high part first, with the top bit set on all but the last: 0x81 0x48
    // gives 128 + 72 = 200. It moves at past the number.
    auto variable_length = [&]() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            require(at < end, "truncated variable-length number");
            std::uint8_t b = file[at++];
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        throw CheckFailed("variable-length number too long");
    };
    while (at < end) {
        require(!finished, "events after end of track");
        // Event times are stored as distances from the previous event, so they are summed to get
        // the absolute tick.
        tick += variable_length();
        require(at < end, "truncated event");
        std::uint8_t first = file[at];
        if (first == 0xFF) {
            std::uint8_t type = file.at(at + 1);
            at += 2;
            std::uint32_t length = variable_length();
            Bytes data(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + length));
            at += length;
            if (type == 0x2F) {
                finished = true;
                track.end_tick = tick;
            } else if (type == 0x58) {
                track.time_signature = data;
            } else if (type == 0x51) {
                track.tempo = data;
            }
            // A meta event cancels running status, so the next channel event must bring its own
            // status byte.
            status = 0;
            continue;
        }
        require(first != 0xF0 && first != 0xF7, "unexpected system exclusive event");
        // A byte below 0x80 is already data: at stays on it and the previous status is used again.
        if (first & 0x80) {
            status = first;
            ++at;
        }
        require(status != 0, "running status without a status byte");
        int kind = status & 0xF0;
        int channel = status & 0x0F;
        // Program change and channel pressure carry one data byte, the other channel events two.
        int data_bytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        require(at + std::size_t(data_bytes) <= end, "truncated channel event");
        int d1 = file[at];
        int d2 = data_bytes == 2 ? file[at + 1] : 0;
        at += std::size_t(data_bytes);
        track.channel_events = true;
        track.channels.insert(channel);
        if (kind == 0xC0) {
            ++track.program_changes;
        } else if (kind == 0x90 && d2 > 0) {
            track.note_before_program = track.note_before_program || track.program_changes == 0;
            ++active[channel << 8 | d1];
            ++track.notes;
        } else if (kind == 0x80 || kind == 0x90) {
            // A note-on with velocity 0 also arrives here, as it means note-off. An unknown key is
            // created with a count of 0, which the next line rejects.
            int& count = active[channel << 8 | d1];
            require(count > 0, "note-off without a note-on");
            --count;
        }
    }
    require(finished, "track has no end-of-track event");
    // Released notes stay in the map with a count of 0, so the counts have to be looked at, not
    // the map's size.
    for (auto [key, count] : active)
        track.stuck_notes = track.stuck_notes || count != 0;
    return track;
}

// The first track carries timing only and sets the end tick that the others must share.
std::string check_music(const Bytes& file)
{
    require(file.size() >= 14 && std::equal(file.begin(), file.begin() + 4, "MThd"), "no MThd chunk");
    require(get_be32(file, 4) == 6, "header length is not 6");
    require(get_be16(file, 8) == 1, "not format 1");
    require(get_be16(file, 10) == formats::music_tracks, "wrong number of tracks");
    require(get_be16(file, 12) == formats::midi_division, "division is not 384");
    std::vector<TrackSummary> tracks;
    // The 8-byte chunk head plus the 6 bytes of header just verified.
    std::size_t at = 14;
    while (at < file.size()) {
        require(at + 8 <= file.size()
                && std::equal(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 4), "MTrk"),
            "expected an MTrk chunk");
        std::size_t length = get_be32(file, at + 4);
        require(at + 8 + length <= file.size(), "track chunk runs past the end");
        tracks.push_back(read_track(file, at + 8, at + 8 + length));
        at += 8 + length;
    }
    require(tracks.size() == formats::music_tracks, "MTrk count differs from the header");

    const TrackSummary& conductor = tracks.front();
    require(!conductor.channel_events, "first track has channel events");
    // The second byte is a power of two, so 3 and 2 mean three over four.
    require(conductor.time_signature == Bytes{3, 2, 0x18, 8}, "time signature is not 3/4");
    // 0x061A80 is 400000, which makes 150 quarters a minute.
    require(conductor.tempo == Bytes{0x06, 0x1A, 0x80}, "tempo is not 400000 us per quarter");

    const std::uint32_t end = conductor.end_tick;
    require(end > 0 && end % formats::ticks_per_bar == 0, "end of track is not on a bar line");
    std::set<int> channels;
    int notes = 0;
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        const TrackSummary& t = tracks[i];
        std::string which = "track " + std::to_string(i + 1);
        require(t.channels.size() == 1, which + " does not use exactly one channel");
        int channel = *t.channels.begin();
        // Channel 9, counted from zero, is the General MIDI percussion channel. insert reports
        // false when an earlier track already took the channel.
        require(channel != 9 && channels.insert(channel).second, which + " has a bad or shared channel");
        require(t.program_changes == 1 && !t.note_before_program, which + " needs one program change first");
        require(!t.stuck_notes, which + " leaves notes sounding");
        require(t.end_tick == end, which + " ends on a different tick");
        require(t.notes > 0, which + " is silent");
        notes += t.notes;
    }
    std::ostringstream out;
    double seconds = double(end) / formats::midi_division * formats::tempo_us_per_quarter / 1e6;
    out << "format 1, " << tracks.size() << " tracks, division " << formats::midi_division << ", 3/4 at 150 bpm, "
        << end / formats::ticks_per_bar << " bars (" << seconds << " s), " << notes << " notes, ends on tick " << end;
    return out.str();
}

// cairo reads a PNG through a callback: this one hands it the file's bytes in order.
struct PngReader {
    // Held by reference, so the bytes must outlive the reader.
    const Bytes& file;
    std::size_t at = 0;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // at moves only after this test, so it never passes the size and the unsigned subtraction
    // cannot wrap. A request that is too long fails with nothing copied.
    if (reader->file.size() - reader->at < length)
        return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->file.begin() + std::ptrdiff_t(reader->at), length, data);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The directory and each image's header agree, every image is an opaque 32-bit square
// of the next size, and the AND mask lets all of it show.
std::string check_icon(const Bytes& file)
{
    require(file.size() >= 6 && get_le16(file, 0) == 0 && get_le16(file, 2) == 1, "not an icon file");
    const std::size_t count = get_le16(file, 4);
    require(count == formats::icon_sizes.size(), "wrong number of images");
    std::ostringstream out;
    // The first image follows the 6-byte header and the 16-byte entries. The value then moves on
    // image by image, so gaps and overlaps both fail.
    std::size_t expected_offset = 6 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int size = formats::icon_sizes[i];
        const std::string which = std::to_string(size) + " px image";
        // The directory keeps each side in one byte, so this comparison suits sizes up to 255.
        require(file.at(entry) == size && file.at(entry + 1) == size, which + ": wrong directory size");
        require(file.at(entry + 2) == 0 && get_le16(file, entry + 4) == 1 && get_le16(file, entry + 6) == 32,
            which + ": not one plane of 32 bits");
        const std::size_t bytes = get_le32(file, entry + 8);
        const std::size_t at = get_le32(file, entry + 12);
        // Mask rows are one bit per pixel, rounded up to 4 bytes: 48 pixels give 79 / 32 = 2
        // words, or 8 bytes.
        const std::size_t mask_stride = std::size_t(size + 31) / 32 * 4;
        require(at == expected_offset, which + ": not stored right after the one before");
        // For 32 pixels this is 40 + 4096 + 4 * 32 = 4264 bytes.
        require(bytes == 40 + std::size_t(size) * size * 4 + mask_stride * size, which + ": wrong byte count");
        require(at + bytes <= file.size(), which + ": runs past the end");
        // The height is doubled because it covers the colour rows and the mask rows together.
        require(get_le32(file, at) == 40 && get_le32(file, at + 4) == std::uint32_t(size)
                && get_le32(file, at + 8) == std::uint32_t(2 * size) && get_le16(file, at + 12) == 1
                && get_le16(file, at + 14) == 32 && get_le32(file, at + 16) == 0,
            which + ": header is not a 32-bit BI_RGB one of twice the height");
        std::set<std::uint32_t> colours;
        for (std::size_t p = at + 40; p < at + 40 + std::size_t(size) * size * 4; p += 4) {
            require(file[p + 3] == 255, which + ": not opaque");
            colours.insert(get_le32(file, p) & 0xFFFFFF);
        }
        require(colours.size() > 8, which + ": nearly a single colour");
        for (std::size_t p = at + 40 + std::size_t(size) * size * 4; p < at + bytes; ++p)
            require(file[p] == 0, which + ": AND mask hides pixels");
        out << (i ? ", " : "") << size << "x" << size << " (" << colours.size() << " colours)";
        expected_offset = at + bytes;
    }
    require(expected_offset == file.size(), "data after the last image");
    out << ", 32-bit, opaque";
    return out.str();
}

// An 8-bit RGB PNG of a square of that size, as the desktop's icon theme wants it,
// that reads back as a picture of more than a few colours.
std::string check_desktop_icon(const Bytes& file, int size)
{
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the header chunk 25, so more than 33 bytes puts the fixed
    // offsets read below in range.
    require(file.size() > 33 && std::equal(signature.begin(), signature.end(), file.begin()), "not a PNG file");
    require(get_be32(file, 8) == 13 && std::string(file.begin() + 12, file.begin() + 16) == "IHDR",
        "no header chunk first");
    require(get_be32(file, 16) == std::uint32_t(size) && get_be32(file, 20) == std::uint32_t(size),
        "not " + std::to_string(size) + " pixels square");
    require(file[24] == 8 && file[25] == 2, "not 8-bit RGB");
    // Starts at byte 0, because cairo expects to read the signature itself.
    PngReader reader{file};
    Surface surface(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
    // cairo reports a failed decode through the surface's status, so it must be tested before the
    // pixels are read.
    require(cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS, "does not decode");
    const RgbImage image = read_rgb(surface);
    require(image.width == size && image.height == size, "decodes to another size");
    std::set<std::uint32_t> colours;
    for (Rgb c : image.pixels)
        colours.insert(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
    require(colours.size() > 8, "nearly a single colour");
    return std::to_string(size) + "x" + std::to_string(size) + " RGB (" + std::to_string(colours.size())
        + " colours)";
}

} // namespace

bool check_assets(const std::filesystem::path& directory, std::ostream& report)
{
    std::vector<std::pair<std::string, std::function<std::string(const Bytes&)>>> checks{
        {asset_names::background, check_background},
        {asset_names::sprites, check_sprites},
        {asset_names::mask, check_mask},
        {asset_names::emblem, check_emblem},
        {asset_names::music, check_music},
        {asset_names::icon, check_icon},
    };
    // The lambda copies size, because it runs after this loop variable is gone.
    for (int size : formats::desktop_icon_sizes)
        checks.emplace_back(asset_names::desktop_icon(size), [size](const Bytes& file) { return check_desktop_icon(file, size); });
    bool all_good = true;
    for (const auto& [name, check] : checks) {
        // The try block sits inside the loop, so a file that cannot be read or fails its check
        // does not stop the remaining ones from being reported.
        try {
            Bytes file = read_file(directory / name);
            std::string summary = check(file);
            report << "ok   " << name << ": " << summary << " (" << file.size() << " bytes)\n";
        } catch (const std::exception& error) {
            report << "FAIL " << name << ": " << error.what() << "\n";
            all_good = false;
        }
    }
    return all_good;
}
