#pragma once

#include <string>

// Folders that only the user can write to. Files of ours (the locks, the music file) go
// only there, so that nobody else can hold them or plant one under our name.
namespace zendrel::linux_os {

// True when path is a folder itself (not a link to one) owned by the effective user,
// with mode exactly 0700.
bool IsPrivateFolder(const std::string& path);

// $XDG_RUNTIME_DIR when it is an absolute path to a private folder, else empty.
std::string RuntimeFolder();

// The per-user folder "zendrel-saver-UID/" in base, made with mode 0700 when it is
// missing; with its trailing "/". Empty when what is there is not private.
std::string PerUserFolderIn(const std::string& base);

// The user's lock file "NAME.lock" in the runtime folder, else "/tmp/NAME-UID.lock" while
// that is a regular file of the user's, open for flock (close-on-exec). -1 when there is
// none to be had.
int OpenLockFile(const std::string& name);

}  // namespace zendrel::linux_os
