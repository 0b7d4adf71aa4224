/*
 * Composes the whole piece from two text tables, one chord per bar and a melody, and returns it as
 * MIDI bytes. compose_music parses the chords first, because their number sets the length that the
 * melody and the tracks must match. The part functions turn chords or melody into notes in
 * absolute ticks, voice_track converts those into sorted MIDI events, and encode_midi serialises
 * them. One random generator is passed through all the parts, so the order in which they are built
 * affects the velocities.
 */
#include "music.h"

#include "asset_formats.h"
#include "midi_writer.h"
#include "prng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A slow lullaby waltz in F major. Harp arpeggios and a cello on the
// downbeat open it, strings join for the tune on the flute, the middle turns
// to D minor, and the coda rests on C7 so the loop falls back into bar 1.
const char* const chords = "F Dm Bb C7 "
                           "F C Dm Am Bb F Gm7 C7 "
                           "F C Dm Am Bb C7 F F "
                           "Dm Am Bb F Gm Dm Gm A7 Dm Bb Gm C7 Am Bb Gm7 C7 "
                           "F C Dm Am Bb F Gm7 C7 F Bb C7 F "
                           "Bb Gm7 C7 C7";

// One bar per '|'; durations in eighth notes, six to the bar.
const char* const melody = "r 6 | r 6 | r 6 | r 6 | "
                           "F5 4 C5 2 | E5 4 C5 2 | D5 3 E5 1 F5 2 | E5 6 | "
                           "D5 4 Bb4 2 | C5 4 A4 2 | Bb4 2 D5 2 F5 2 | E5 4 r 2 | "
                           "F5 4 C5 2 | E5 4 C5 2 | D5 3 E5 1 F5 2 | A5 4 G5 2 | "
                           "F5 4 D5 2 | C5 2 E5 2 G5 2 | F5 6 | r 6 | "
                           "A4 4 D5 2 | E5 4 C5 2 | D5 4 F5 2 | C5 6 | "
                           "Bb4 4 D5 2 | A4 4 D5 2 | G4 2 Bb4 2 D5 2 | C#5 4 E5 2 | "
                           "D5 4 F5 2 | F5 4 D5 2 | Bb4 4 D5 2 | C5 4 Bb4 2 | "
                           "A4 4 C5 2 | D5 4 F5 2 | F5 2 D5 2 Bb4 2 | G4 2 C5 2 E5 2 | "
                           "F5 4 C5 2 | E5 4 C5 2 | D5 3 E5 1 F5 2 | A5 4 G5 2 | "
                           "F5 4 D5 2 | C5 4 A4 2 | Bb4 2 D5 2 F5 2 | G5 4 E5 2 | "
                           "A5 4 G5 2 | F5 4 D5 2 | E5 3 D5 1 E5 2 | F5 6 | "
                           "D5 4 C5 2 | Bb4 4 A4 2 | G4 4 Bb4 2 | C5 4 r 2";

constexpr int eighth = formats::midi_division / 2;
constexpr int bar = formats::ticks_per_bar;

struct Chord {
    int root; // pitch class
    std::vector<int> classes; // all pitch classes, root first
};

// Semitones above C, 0 to 11: Bb is 11 - 1 = 10. Adding 12 before the remainder brings Cb, which
// reaches -1, to 11. An unknown letter makes at() throw std::out_of_range.
int pitch_class(const std::string& name)
{
    static const std::map<char, int> naturals{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    int pc = naturals.at(name.at(0));
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] == 'b')
            --pc;
        else if (name[i] == '#')
            ++pc;
    }
    return (pc + 12) % 12;
}

Chord parse_chord(const std::string& symbol)
{
    // An accidental belongs to the root: Bb splits into root Bb and an empty quality, Gm7 into G
    // and m7.
    std::size_t split = symbol.size() > 1 && (symbol[1] == 'b' || symbol[1] == '#') ? 2 : 1;
    std::string quality = symbol.substr(split);
    int root = pitch_class(symbol.substr(0, split));
    std::vector<int> intervals;
    if (quality == "")
        intervals = {0, 4, 7};
    else if (quality == "m")
        intervals = {0, 3, 7};
    else if (quality == "7")
        intervals = {0, 4, 7, 10};
    else if (quality == "m7")
        intervals = {0, 3, 7, 10};
    else
        throw std::logic_error("unknown chord " + symbol);
    Chord chord{root, {}};
    for (int i : intervals)
        chord.classes.push_back((root + i) % 12);
    return chord;
}

std::vector<Chord> parse_chords()
{
    std::vector<Chord> out;
    std::istringstream in(chords);
    std::string symbol;
    while (in >> symbol)
        out.push_back(parse_chord(symbol));
    return out;
}

// Times are in ticks from the start of the piece. Melody notes carry velocity 0 until flute_part
// fills it in.
struct Note {
    int start;
    int length;
    int pitch;
    int velocity;
};

// "C#5" -> 73 (C4 = 60).
int midi_pitch(const std::string& name)
{
    int octave = name.back() - '0';
    return 12 * (octave + 1) + pitch_class(name.substr(0, name.size() - 1));
}

std::vector<Note> parse_melody(int bars)
{
    std::vector<Note> notes;
    std::istringstream in(melody);
    std::string token;
    int now = 0;
    int bar_start = 0;
    while (in >> token) {
        if (token == "|") {
            // A bar line must fall exactly where the notes so far end, so no note can cross it and
            // a wrong duration is reported at its own bar.
            bar_start += bar;
            if (now != bar_start)
                throw std::logic_error("melody bar does not add up");
            continue;
        }
        std::string length;
        in >> length;
        int eighths = std::stoi(length);
        if (token != "r")
            notes.push_back({now, eighths * eighth, midi_pitch(token), 0});
        now += eighths * eighth;
    }
    // The last bar has no closing bar line, so this catches its errors too, along with a bar count
    // that differs from the chords.
    if (now != bars * bar)
        throw std::logic_error("melody length does not match the chords");
    return notes;
}

// Loudness of each part of the piece: an opening of two voices heard from its first
// bar, fuller middle, fading coda.
double section_level(int bar_index)
{
    // Bar numbers count from 0 and follow the layout of the chord table, which has 52 bars (4 + 8
    // + 8 + 16 + 12 + 4); moving a section there means moving these limits.
    if (bar_index < 4)
        return 1.0;
    if (bar_index < 20)
        return 1.0;
    if (bar_index < 36)
        return 1.06;
    if (bar_index < 48)
        return 1.1;
    return 0.86;
}

// The lower limit is 1 because a note-on with velocity 0 means note-off. The loudest flute note
// can reach (93 + 12 + 6) * 1.1 = 122.1 before the random shift.
int humanised(double velocity, Prng& rng) { return std::clamp(int(std::lround(velocity + rng.range(-3, 3))), 1, 127); }

// The lowest chord tone at or above `floor`.
int chord_tone_at_or_above(const Chord& chord, int floor)
{
    // Ends within twelve steps, as long as the chord holds at least one class from 0 to 11.
    for (int p = floor;; ++p)
        if (std::find(chord.classes.begin(), chord.classes.end(), p % 12) != chord.classes.end())
            return p;
}

std::vector<Note> harp_part(const std::vector<Chord>& progression, Prng& rng)
{
    // Up-and-back arpeggio in eighths: root, then three chord tones above.
    static constexpr std::array<int, 6> pattern{0, 1, 2, 3, 2, 1};
    // Ring times in eighths. Tones 1 and 2 are struck twice, and their first ring stops just as
    // the second begins (1 + 4 = 5, 2 + 2 = 4); the last note rings one eighth into the next bar.
    static constexpr std::array<int, 6> rings{6, 4, 2, 3, 2, 2};
    std::vector<Note> notes;
    for (std::size_t b = 0; b < progression.size(); ++b) {
        const Chord& chord = progression[b];
        std::array<int, 4> tones{};
        // Climbs from 48 to the first root, which lies in 48 to 59, and drops the two highest by
        // an octave: Bb goes from 58 to 46. An F chord gives 53, 57, 60, 65.
        tones[0] = chord_tone_at_or_above(chord, 48);
        while (tones[0] % 12 != chord.root)
            tones[0] = chord_tone_at_or_above(chord, tones[0] + 1);
        if (tones[0] > 57)
            tones[0] -= 12;
        for (int i = 1; i < 4; ++i)
            tones[std::size_t(i)] = chord_tone_at_or_above(chord, tones[std::size_t(i - 1)] + 1);
        double level = section_level(int(b));
        for (std::size_t e = 0; e < pattern.size(); ++e) {
            double velocity = (e == 0 ? 93 : e == 3 ? 83 : 72) * level;
            notes.push_back({int(b) * bar + int(e) * eighth, rings[e] * eighth, tones[std::size_t(pattern[e])],
                humanised(velocity, rng)});
        }
    }
    return notes;
}

std::vector<Note> cello_part(const std::vector<Chord>& progression, Prng& rng)
{
    std::vector<Note> notes;
    int previous = 41; // F2
    for (std::size_t b = 0; b < progression.size(); ++b) {
        // The root in whichever octave moves least from the last bass note.
        int best = 0;
        // The range spans 17 semitones, so each root occurs at least once; 0 in best means none
        // found yet. From F at 41, Dm can take 38 or 50 and gets 38.
        for (int p = 36; p <= 52; ++p)
            if (p % 12 == progression[b].root && (best == 0 || std::abs(p - previous) < std::abs(best - previous)))
                best = p;
        previous = best;
        notes.push_back({int(b) * bar, bar - eighth / 4, best, humanised(90 * section_level(int(b)), rng)});
    }
    return notes;
}

std::vector<Note> strings_part(const std::vector<Chord>& progression, Prng& rng)
{
    // Three voices, each moving to the nearest tone of the next chord; a
    // voice that keeps its pitch is held over rather than struck again.
    std::vector<Note> notes;
    std::array<int, 3> voices{57, 60, 65}; // A3 C4 F4
    std::array<int, 3> sounding{-1, -1, -1};
    const int first_bar = 4;
    for (std::size_t b = first_bar; b < progression.size(); ++b) {
        const Chord& chord = progression[b];
        std::array<int, 3> next{};
        std::vector<int> used;
        for (std::size_t v = 0; v < 3; ++v) {
            int best = -1;
            for (int p = 53; p <= 74; ++p) {
                int pc = p % 12;
                bool in_chord = std::find(chord.classes.begin(), chord.classes.end(), pc) != chord.classes.end();
                bool taken = std::find(used.begin(), used.end(), pc) != used.end();
                // With three voices and chords of three or four tones, used never holds more than
                // two entries here, so no pitch class is doubled and a seventh chord leaves one
                // tone out.
                if (!in_chord || (taken && used.size() < chord.classes.size()))
                    continue;
                // On equal distance the lower pitch stays. From 57, 60, 65 a C chord gives 55, 60,
                // 64.
                if (best < 0 || std::abs(p - voices[v]) < std::abs(best - voices[v]))
                    best = p;
            }
            next[v] = best;
            used.push_back(best % 12);
        }
        // Keeps voice v the v-th lowest, so that held pitches are compared within the same rank.
        std::sort(next.begin(), next.end());
        double velocity = 74 * section_level(int(b));
        for (std::size_t v = 0; v < 3; ++v) {
            if (sounding[v] >= 0 && notes[std::size_t(sounding[v])].pitch == next[v]) {
                // The sounding note ends where this bar begins, since each bar either extends or
                // replaces it, so adding one bar leaves no gap.
                notes[std::size_t(sounding[v])].length += bar;
                continue;
            }
            sounding[v] = int(notes.size());
            notes.push_back({int(b) * bar, bar, next[v], humanised(velocity, rng)});
        }
        voices = next;
    }
    return notes;
}

std::vector<Note> flute_part(std::vector<Note> notes, Prng& rng)
{
    for (Note& n : notes) {
        int bar_index = n.start / bar;
        // Each four-bar phrase swells towards its middle and relaxes at its end.
        double in_phrase = double(n.start % (4 * bar)) / (4 * bar);
        // in_phrase is 0 at the start of a phrase and 0.5 where its third bar begins, so the arc
        // peaks there at 12.
        double arc = 12 * std::sin(M_PI * in_phrase);
        double downbeat = n.start % bar == 0 ? 6 : 0;
        n.velocity = humanised((93 + arc + downbeat) * section_level(bar_index), rng);
        n.length -= eighth / 8; // a breath between notes
    }
    return notes;
}

struct Voice {
    std::string name;
    std::uint8_t channel;
    std::uint8_t program; // General MIDI, counted from 0
    std::uint8_t pan;
    std::vector<Note> notes;
};

MidiTrack voice_track(const Voice& voice, std::uint32_t end)
{
    struct Timed {
        std::uint32_t tick;
        int order; // note-offs before note-ons at the same tick
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Timed> timed;
    const std::uint8_t on = std::uint8_t(0x90 | voice.channel);

    // A repeated pitch cuts the previous one short instead of overlapping it.
    std::vector<Note> notes = voice.notes;
    std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    std::map<int, std::size_t> last_of_pitch;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        auto found = last_of_pitch.find(notes[i].pitch);
        if (found != last_of_pitch.end()) {
            Note& before = notes[found->second];
            before.length = std::min(before.length, notes[i].start - before.start);
        }
        last_of_pitch[notes[i].pitch] = i;
    }
    for (const Note& n : notes) {
        // encode_midi throws for events after end_tick, and the harp's last ring runs past it.
        auto stop = std::min<std::uint32_t>(std::uint32_t(n.start + n.length), end);
        timed.push_back({std::uint32_t(n.start), 1, {on, std::uint8_t(n.pitch), std::uint8_t(n.velocity)}});
        timed.push_back({stop, 0, {on, std::uint8_t(n.pitch), 0}});
    }
    // If a pitch is struck again at the tick where it stops, the note-off has to come first or it
    // would silence the new note.
    std::stable_sort(timed.begin(), timed.end(),
        [](const Timed& a, const Timed& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    MidiTrack track;
    track.end_tick = end;
    // The setup events go in before the notes so that instrument and controllers are set when a
    // note sounds at tick 0.
    track.events.push_back(track_name_event(voice.name));
    track.events.push_back({0, {std::uint8_t(0xC0 | voice.channel), voice.program}});
    const std::uint8_t control = std::uint8_t(0xB0 | voice.channel);
    // Every channel at full volume: the balance and the level are in the velocities, which
    // every synthesiser reads alike, and the piece comes out at a desktop's level.
    track.events.push_back({0, {control, 7, 127}});
    track.events.push_back({0, {control, 10, voice.pan}});
    track.events.push_back({0, {control, 91, 56}}); // reverb
    for (Timed& t : timed)
        track.events.push_back({t.tick, std::move(t.bytes)});
    return track;
}

MidiTrack conductor_track(std::uint32_t end)
{
    MidiTrack track;
    track.end_tick = end;
    track.events.push_back(track_name_event("Zendrel lullaby"));
    // The denominator is stored as a power of two, so 2 means quarter notes; then come 24 clocks
    // per metronome click and eight 32nds to the quarter.
    track.events.push_back(meta_event(0, 0x58, {formats::beats_per_bar, 2, 24, 8}));
    const std::uint32_t tempo = formats::tempo_us_per_quarter;
    // Three bytes, high first: 500000 would be 07 A1 20. A tempo wider than 24 bits would lose its
    // top bits.
    track.events.push_back(
        meta_event(0, 0x51, {std::uint8_t(tempo >> 16), std::uint8_t(tempo >> 8), std::uint8_t(tempo)}));
    return track;
}

} // namespace

std::vector<std::uint8_t> compose_music()
{
    Prng rng(0x4C554C4Cull);
    std::vector<Chord> progression = parse_chords();
    const int bars = int(progression.size());
    const auto end = std::uint32_t(bars * bar);

    // The braces evaluate left to right, so the parts draw random numbers in the order listed;
    // moving a voice or adding a draw changes the velocities of those after it. The list also sets
    // the track order.
    std::vector<Voice> voices{
        {"Harp", 0, 46, 46, harp_part(progression, rng)},
        {"Strings", 1, 48, 82, strings_part(progression, rng)},
        {"Flute", 2, 73, 64, flute_part(parse_melody(bars), rng)},
        {"Cello", 3, 42, 56, cello_part(progression, rng)},
    };
    std::vector<MidiTrack> tracks{conductor_track(end)};
    for (const Voice& voice : voices)
        tracks.push_back(voice_track(voice, end));
    return encode_midi(tracks, formats::midi_division);
}
