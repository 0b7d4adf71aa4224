#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whole text files of the user's: read at once, and changed only by replacing them
// whole, so that nobody ever sees half of a new version.
namespace zendrel::linux_os {

// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

// The new text for a file's old one (empty when the file is missing); nothing to refuse.
using TextEdit = std::function<std::optional<std::string>(std::string_view old_text)>;

// Replaces the file by the edit of its text: a new file beside it, written and synced,
// with the old one's mode and owner (0600 and ours for a new file), renamed over it. A
// link is followed and its target replaced, the link kept. A file without any write
// permission bit, or that we may not write, is read-only and kept. False when the file
// was not changed; no temporary file is left behind.
bool EditFile(const std::string& path, const TextEdit& edit);

// Writes all the bytes to the descriptor, going on after interruptions. False when a
// write failed.
bool WriteAll(int file, std::string_view bytes);

}  // namespace zendrel::linux_os
