// The store's file calls that change what is on disk: making, writing,
// syncing, cutting, renaming and removing state.json, history.jsonl, the
// marks and the spool files (not the bytes a document writes into its spool
// file). Every such call passes here, so that a test can make the k-th of
// them fail with an error of its choosing, or end the process just before
// it, as a full disk, a failing device or a crash would at that point.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::spooler::files {

// Opens `path` with `flags` | O_CREAT | O_NOFOLLOW | O_CLOEXEC; a new file
// gets mode 0600. -1 with errno set on failure.
int Create(const std::filesystem::path& path, int flags);
// One write(2) or pwrite(2) call (offset < 0: write).
ssize_t Write(int fd, const void* data, std::size_t size, off_t offset = -1);
int Sync(int fd);
// fsync(2) of the folder itself, so the names made, renamed and removed in
// it reach the disk.
int SyncFolder(const std::filesystem::path& folder);
int Truncate(int fd, off_t size);
int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
// link(2): `to` becomes a second name of the file `from` names.
int Link(const std::filesystem::path& from, const std::filesystem::path& to);
// unlink(2); a file that is not there is removed already: 0.
int Remove(const std::filesystem::path& path);

// Writes all of `bytes` at the end of the file (offset < 0) or from
// `offset`, again after an interruption; false with errno set when a call
// fails or takes nothing (ENOSPC).
bool WriteAll(int fd, const std::string& bytes, off_t offset = -1);

// Replaces `path` whole with `bytes`: a new file beside it (".<name>.XXXXXX",
// mode 0600), written, synced when `sync`, and renamed over it. With
// `keep`, the file that `path` held is named `keep` too before the new one
// takes its place (none is no error), so `path` names a whole file at every
// moment; a folder without hard links gets it moved there instead, and
// back when the new one cannot take its place. With `sync` the new file is
// synced before it takes the name; the folder is the caller's to sync.
// False with errno set when a step fails before the new file is in place;
// the new file is removed then.
bool Replace(const std::filesystem::path& path, const std::string& bytes, bool sync,
             const std::filesystem::path& keep = {});

// Whether `name` is one a Replace of `target` makes for its new file (or,
// with `target` the name it keeps a file by, for that file's second name).
bool IsReplacementOf(const std::string& name, const std::string& target);

// ---- For tests ----
// The `call`-th file call from now (1: the next) fails with `error`, or,
// with `error` 0, the process is killed (SIGKILL) just before it. A fault
// with `call` 0 is none. Process-wide; replaces an earlier fault.
//
// With `lostWrites`, the kill is a power loss: from the fault's injection
// on, the calls keep track of the files whose writes have not been synced
// since, and just before the kill the list of them goes to that file, a
// line "<length>\t<path>" each: the length the file had before its first
// write not synced since (0 for a file made since). Cutting each to its
// length leaves the disk as a power loss leaves it when the system wrote
// back nothing that was not synced; names made, renamed and removed stay.
struct Fault {
    std::uint64_t call = 0;
    int error = 0;
    std::filesystem::path lostWrites;
};
void InjectFault(const Fault& fault);
// The file calls made in this process so far.
std::uint64_t CallsMade();
// While on, each call is also noted as "<call> <path>" (the calls on a
// descriptor name the file it is open on); Calls gives the notes since it
// was turned on.
void NoteCalls(bool on);
std::vector<std::string> Calls();

}  // namespace qz::spooler::files
