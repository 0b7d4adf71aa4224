#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes to a sibling temporary file and renames it into place, so a crash
// never leaves a truncated asset behind. Throws std::runtime_error on failure.
void write_file_atomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
