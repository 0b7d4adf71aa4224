/*
 * Serialises events with absolute ticks into a Standard MIDI File. encode_midi writes the header
 * and appends one chunk per track; encode_track turns absolute ticks into the differences the
 * format stores, so events must arrive already sorted. Meta events are built beforehand by
 * meta_event with their length inside, so encode_track copies their bytes unchanged.
 */
#include "midi_writer.h"

#include "byte_io.h"

#include <stdexcept>

namespace {

// Seven bits per byte, highest group first, with the top bit set on all but the last: 480 splits
// into 3 and 0x60 and is written as 83 60. Zero still yields one byte, and 32 bits need at most
// five.
void put_variable_length(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = std::uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(std::uint8_t(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

std::vector<std::uint8_t> encode_track(const MidiTrack& track)
{
    std::vector<std::uint8_t> body;
    std::uint32_t now = 0;
    std::uint8_t running_status = 0;
    for (const MidiEvent& event : track.events) {
        if (event.tick < now || event.tick > track.end_tick || event.bytes.empty())
            throw std::invalid_argument("MIDI events out of order");
        put_variable_length(body, event.tick - now);
        now = event.tick;
        std::uint8_t status = event.bytes[0];
        bool is_channel_message = status >= 0x80 && status < 0xF0;
        // A reader reuses the previous status byte here, so only the data bytes are written.
        if (is_channel_message && status == running_status) {
            body.insert(body.end(), event.bytes.begin() + 1, event.bytes.end());
            continue;
        }
        // Meta and system events cancel running status.
        running_status = is_channel_message ? status : 0;
        body.insert(body.end(), event.bytes.begin(), event.bytes.end());
    }
    put_variable_length(body, track.end_tick - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    // The length excludes the 8-byte chunk header and has to be known up front, so the body is
    // built first.
    put_be32(chunk, std::uint32_t(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

} // namespace

MidiEvent meta_event(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data)
{
    MidiEvent event{tick, {0xFF, type}};
    put_variable_length(event.bytes, std::uint32_t(data.size()));
    event.bytes.insert(event.bytes.end(), data.begin(), data.end());
    return event;
}

MidiEvent track_name_event(const std::string& name)
{
    return meta_event(0, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
}

std::vector<std::uint8_t> encode_midi(const std::vector<MidiTrack>& tracks, std::uint16_t division)
{
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    put_be32(out, 6);
    put_be16(out, 1);
    put_be16(out, std::uint32_t(tracks.size()));
    put_be16(out, division);
    for (const MidiTrack& track : tracks) {
        auto chunk = encode_track(track);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}
