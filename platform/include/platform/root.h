// The emulated machine root and the paths under it.
//
// Everything persistent lives under one directory: $QZ_ROOT, or
// $HOME/.local/share/qzk8n when QZ_ROOT is unset or empty. The variable is
// read on every call, so a process (a test) may switch roots at any time.
//
// The root is the user's alone, and no other user can swap it or a folder
// on the way to it. Its first use in a process walks to it from "/",
// following every link (platform/src/root_check.h): each folder on the way
// belongs to root or to the user and no one else may write it (unless it is
// sticky, as /tmp is, or only the user's private group may), each link
// belongs to root or to the user, and the root itself is the user's. A
// missing root is made, with every folder on the way to it, 0700; the root
// and the folders of its map are tightened to 0700. A root that is refused
// (another user's folder or link on the way, a folder others may write, a
// link whose target is missing) ends the process with exit status 1 and
// words on its standard error naming the entry and what is wrong. The
// first use then makes the directory map, each folder 0700:
//
//   Windows/                             the Windows directory
//   Windows/System32/                    the system directory
//   Windows/System32/spool/drivers/x64/3/  the printer-driver directory
//   ProgramData/, AppData/Local/         common and local application data
//   registry/                            the registry hives
//   spool/                               the spooler's state
//   objects/                             named mutexes and events
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The machine root, absolute, without a trailing separator, every link on
// the way to it resolved: the path the root as given led to when this
// process first took it, so that a link changed later changes nothing the
// process opens. Its directory map exists (as far as the file system
// allows) when this returns. A root that is refused ends the process
// (above).
std::filesystem::path MachineRoot();

// <root>/ProgramData and <root>/AppData/Local, as UTF-16, no trailing slash.
std::u16string CommonAppDataDir();
std::u16string LocalAppDataDir();

// A path held as UTF-16 (or Windows-1252) turned into the file name the
// operating system takes: UTF-8, with every '\' made '/'. Components build
// paths the Windows way ("<Windows dir>\qzdata.qzd"); this is where they
// become file names. Drive C: stands for the machine root: "C:\SendMon.dat"
// is <root>/SendMon.dat (the drive letter in either case).
std::filesystem::path OsPath(std::u16string_view path);
std::filesystem::path OsPathA(std::string_view ansiPath);

// The ANSI path that OsPathA reads back to the same file as `path` (a path
// as OsPath takes it): the file's name in the code page where every letter
// has a byte there; else, for a place under the machine root, the path from
// drive C: ("C:\Windows\System32\..."), so the letters of the root's own
// folder need no byte; nullopt when a letter of the rest has none. For ANSI
// paths that name files on this machine (the image library's records, the
// messenger's print file), never for text shown or sent.
std::optional<std::string> AnsiPathOf(std::u16string_view path);

}  // namespace qz

namespace win {

// <root>/Windows and <root>/Windows/System32 as UTF-16, no trailing slash.
std::u16string GetWindowsDirectory();
std::u16string GetSystemDirectory();

// fopen of OsPathA(ansiPath) / OsPath(path), the descriptor closed on exec.
// nullptr with errno set on failure; a path holding a NUL character is
// refused (EINVAL) rather than cut short at it.
std::FILE* FileOpenA(std::string_view ansiPath, const char* mode);
std::FILE* FileOpenW(std::u16string_view path, const char* mode);

}  // namespace win
