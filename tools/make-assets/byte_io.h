/*
 * Appends, patches and reads 16- and 32-bit integers in a byte vector with a fixed byte order,
 * using shifts so that the host's own order has no effect. The put functions grow the vector at
 * its end, while the get functions go through at(), so reading past the end throws
 * std::out_of_range.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian (BMP) and big-endian (MIDI, JPEG) field helpers.
inline void put_le16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}

inline void put_be16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put_be16(out, v >> 16);
    put_be16(out, v & 0xFFFF);
}

// The four bytes must already exist, because operator[] neither grows the vector nor checks the
// range.
inline void set_le32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = std::uint8_t(v >> (8 * i));
}

inline std::uint32_t get_le16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return std::uint32_t(in.at(at)) | std::uint32_t(in.at(at + 1)) << 8;
}

inline std::uint32_t get_le32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return get_le16(in, at) | get_le16(in, at + 2) << 16;
}

inline std::uint32_t get_be16(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return std::uint32_t(in.at(at)) << 8 | std::uint32_t(in.at(at + 1));
}

inline std::uint32_t get_be32(const std::vector<std::uint8_t>& in, std::size_t at)
{
    return get_be16(in, at) << 16 | get_be16(in, at + 2);
}
