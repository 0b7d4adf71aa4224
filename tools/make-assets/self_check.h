#pragma once

#include <filesystem>
#include <ostream>

// Re-reads the written assets and verifies the format facts the saver's
// decoders rely on. Reports one line per file; returns false if any failed.
bool check_assets(const std::filesystem::path& directory, std::ostream& report);
