/*
 * Reduces a set of samples to a small palette. The samples become a histogram of distinct colours,
 * median_cut splits that into boxes, and the mean of each box seeds a refinement loop that
 * reassigns colours with nearest_colour and averages again. Later steps work on distinct colours
 * weighted by count, so their cost doesn't grow with repeated samples.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

namespace {

struct Weighted {
    Rgb colour;
    std::uint32_t count;
};

int channel(Rgb c, int which) { return which == 0 ? c.r : which == 1 ? c.g : c.b; }

struct Box {
    std::vector<Weighted> entries;

    std::array<int, 3> spread() const
    {
        std::array<int, 3> lo{255, 255, 255};
        std::array<int, 3> hi{0, 0, 0};
        for (const Weighted& e : entries)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], channel(e.colour, k));
                hi[k] = std::max(hi[k], channel(e.colour, k));
            }
        return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    }
};

std::vector<Weighted> histogram(const std::vector<Rgb>& samples)
{
    // The key packs a colour as 0xRRGGBB. The map iterates in key order, so the result doesn't
    // depend on the order of the samples.
    std::map<std::uint32_t, std::uint32_t> counts;
    for (Rgb c : samples)
        ++counts[std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b];
    std::vector<Weighted> out;
    for (auto [key, count] : counts)
        out.push_back({{std::uint8_t(key >> 16), std::uint8_t(key >> 8), std::uint8_t(key)}, count});
    return out;
}

std::vector<Box> median_cut(std::vector<Weighted> colours, int count)
{
    std::vector<Box> boxes{{std::move(colours)}};
    while (int(boxes.size()) < count) {
        // Split the box with the widest channel range, at its weighted median.
        int best = -1;
        int best_spread = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].entries.size() < 2)
                continue;
            auto s = boxes[i].spread();
            int widest = std::max({s[0], s[1], s[2]});
            if (widest > best_spread) {
                best_spread = widest;
                best = int(i);
            }
        }
        // Entries are distinct colours, so a box with two or more has a spread above 0. Finding
        // none means each box holds a single colour, and the result is shorter than count: 3
        // distinct colours with count 16 give 3 boxes.
        if (best < 0)
            break;
        Box& box = boxes[std::size_t(best)];
        auto s = box.spread();
        int axis = int(std::max_element(s.begin(), s.end()) - s.begin());
        std::sort(box.entries.begin(), box.entries.end(),
            [axis](const Weighted& a, const Weighted& b) { return channel(a.colour, axis) < channel(b.colour, axis); });
        std::uint64_t total = 0;
        for (const Weighted& e : box.entries)
            total += e.count;
        std::uint64_t running = 0;
        // cut stays between 1 and size - 1, so neither half is empty. Counts 5, 1, 1, 1 cut after
        // the first entry (2 * 5 >= 8); counts 1, 1, 6 run to the limit and leave the heavy colour
        // alone in the upper half.
        std::size_t cut = 1;
        for (; cut < box.entries.size() - 1; ++cut) {
            running += box.entries[cut - 1].count;
            if (2 * running >= total)
                break;
        }
        Box upper{{box.entries.begin() + std::ptrdiff_t(cut), box.entries.end()}};
        // Shrink before the push_back: that call may reallocate boxes and leave the box reference
        // dangling.
        box.entries.resize(cut);
        boxes.push_back(std::move(upper));
    }
    return boxes;
}

Rgb mean(const std::vector<Weighted>& entries)
{
    double sum[3] = {0, 0, 0};
    double total = 0;
    for (const Weighted& e : entries) {
        for (int k = 0; k < 3; ++k)
            sum[k] += double(channel(e.colour, k)) * e.count;
        total += e.count;
    }
    // Adding 0.5 rounds to nearest: value 10 three times and 20 once average 12.5, stored as 13.
    auto avg = [&](int k) { return std::uint8_t(std::clamp(int(sum[k] / total + 0.5), 0, 255)); };
    return {avg(0), avg(1), avg(2)};
}

int distance(Rgb a, Rgb b)
{
    int dr = int(a.r) - int(b.r);
    int dg = int(a.g) - int(b.g);
    int db = int(a.b) - int(b.b);
    return dr * dr + dg * dg + db * db;
}

} // namespace

int nearest_colour(const std::vector<Rgb>& palette, Rgb c)
{
    // The palette must not be empty. The strict comparison below gives ties to the lowest index.
    int best = 0;
    int best_distance = distance(palette[0], c);
    for (std::size_t i = 1; i < palette.size(); ++i) {
        int d = distance(palette[i], c);
        if (d < best_distance) {
            best_distance = d;
            best = int(i);
        }
    }
    return best;
}

std::vector<Rgb> choose_palette(const std::vector<Rgb>& samples, int count)
{
    std::vector<Weighted> colours = histogram(samples);
    std::vector<Rgb> palette;
    for (const Box& box : median_cut(colours, count))
        palette.push_back(mean(box.entries));

    // k-means on the histogram: members[i] collects the colours nearest to palette[i]. An entry
    // that attracts none, such as a duplicate of an earlier one, keeps its colour, which also
    // avoids averaging an empty list.
    for (int round = 0; round < 6; ++round) {
        std::vector<std::vector<Weighted>> members(palette.size());
        for (const Weighted& e : colours)
            members[std::size_t(nearest_colour(palette, e.colour))].push_back(e);
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (!members[i].empty())
                palette[i] = mean(members[i]);
    }
    return palette;
}
