// Files and folders the programs make are their user's alone: every folder
// 0700 and every file 0600, whatever the umask. One of this user's that an
// earlier version left open to group or others is tightened when it is next
// made or opened for writing; nothing in it is lost.
#pragma once

#include <filesystem>
#include <system_error>

namespace qz {

// The mode a file made from one of `mode` gets: its owner's bits alone, so a
// program or library copied keeps its execute bit and nothing is open to
// group or others.
constexpr unsigned PrivateMode(unsigned mode) { return mode & 0700u; }

// Makes `dir` and every missing folder above it, each 0700. `dir` itself,
// when it is there already and this user's, loses any group and other bits;
// folders above it that are there stay as they are (the user's home, /tmp).
// False with `ec` set when a folder cannot be made, or `dir` is there and is
// no folder (ENOTDIR).
bool MakePrivateFolders(const std::filesystem::path& dir, std::error_code& ec);

// Opens `path` with `flags` (O_CREAT among them to make it), never through a
// link at its last component, the descriptor closed on exec. A new file is
// 0600. One that is there must be a regular file of this user, and loses any
// group and other bits. -1 with errno set: ELOOP for a link, EACCES for a
// file of another user, EISDIR or EINVAL for a folder, pipe or device (pass
// O_NONBLOCK where one may have been planted, so that the open does not wait
// for the pipe's other end).
int OpenPrivateFile(const std::filesystem::path& path, int flags);

}  // namespace qz
