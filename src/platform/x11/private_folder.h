#pragma once

#include <string>

// Folders that only the user can write to. Files of ours (the instance lock, the music
// file) go only there, so that nobody else can hold them or plant one under our name.
namespace zendrel::x11 {

// True when path is a folder itself (not a link to one) owned by the effective user,
// with mode exactly 0700.
bool IsPrivateFolder(const std::string& path);

// $XDG_RUNTIME_DIR when it is an absolute path to a private folder, else empty.
std::string RuntimeFolder();

// The per-user folder "zendrel-saver-UID/" in base, made with mode 0700 when it is
// missing; with its trailing "/". Empty when what is there is not private.
std::string PerUserFolderIn(const std::string& base);

}  // namespace zendrel::x11
