/*
 * Reads and writes whole files, where a write fills a temporary file first and replaces the real
 * one only once that has succeeded.
 */
#include "atomic_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

void write_file_atomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Same folder as the target, because a rename cannot cross file systems.
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        // The half-finished swap leaves no stray file; the old target stays.
        std::filesystem::remove(temp, error);
        throw std::runtime_error("cannot rename " + temp.string() + " to " + path.string());
    }
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
