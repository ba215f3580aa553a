// Replacing a file whole: a new file written beside it and renamed over it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace qz {

// The new file gets `mode`, less the process's umask when `lessUmask` (as
// any newly made file), and reaches the disk before the rename when `sync`.
// By default it is private (0600 whatever the umask), as every file the
// programs make (platform/private_files.h).
struct ReplaceOptions {
    unsigned mode = 0600;
    bool lessUmask = false;
    bool sync = false;
};

// The file that will replace `target`: made at construction beside it (the
// rename then stays on one file system) under a random name with O_EXCL, so
// two writers never share one. The caller writes through `fd()` or
// `stream()`; `Commit()` gives it its mode, syncs it when asked, closes it
// and renames it over `target`, so a reader sees the old file or the new
// one, never a part. Without a commit (or when the commit fails) the
// temporary file is removed; errno keeps what the failing step set.
class ReplacementFile {
public:
    // isOpen() false with errno set when no temporary file can be made.
    explicit ReplacementFile(std::filesystem::path target, const ReplaceOptions& options = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return !temporary_.empty(); }
    const std::filesystem::path& target() const { return target_; }
    // The temporary file's name ("" once committed or abandoned).
    const std::string& temporaryPath() const { return temporary_; }

    // The descriptor to write through; -1 after Release().
    int fd() const { return fd_; }
    // A stdio stream over the descriptor, made at the first call; nullptr
    // with errno set when it cannot be made. Commit() flushes and closes it.
    std::FILE* stream();
    // Hands the descriptor to the caller, who closes it before Commit().
    // Not after stream(): the stream owns the descriptor then.
    int Release();

    // Applies the mode, syncs, closes and renames; false with errno set when
    // a step fails, the temporary file removed then.
    bool Commit();
    // Closes and removes the temporary file; errno is kept.
    void Abandon();

private:
    std::filesystem::path target_;
    ReplaceOptions options_;
    std::string temporary_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
};

// Replaces the file `path` whole or not at all with `bytes`. False with
// errno set when a step fails; the temporary file is gone then.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options = {});

}  // namespace qz
