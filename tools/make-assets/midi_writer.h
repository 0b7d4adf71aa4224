#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent {
    std::uint32_t tick = 0;
    // A complete channel message (status first) or a meta event (0xFF, type, data).
    std::vector<std::uint8_t> bytes;
};

struct MidiTrack {
    std::vector<MidiEvent> events; // in playing order, ticks never decreasing
    std::uint32_t end_tick = 0; // where the end-of-track meta event goes
};

MidiEvent meta_event(std::uint32_t tick, std::uint8_t type, const std::vector<std::uint8_t>& data);
MidiEvent track_name_event(const std::string& name);

// Format 1 Standard MIDI File. Channel messages use running status; note-offs
// should be given as note-on with velocity 0 to make the most of it.
// Throws std::invalid_argument if events are out of order or overrun end_tick.
std::vector<std::uint8_t> encode_midi(const std::vector<MidiTrack>& tracks, std::uint16_t division);
