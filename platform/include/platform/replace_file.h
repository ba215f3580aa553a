// Replacing a file whole: a new file written beside it and renamed over it.
#pragma once

#include <filesystem>
#include <string_view>

namespace qz {

// Replaces the file `path` whole or not at all: `bytes` go to a new file
// beside it (the rename then stays on one file system), which gets `mode`
// (less the process's umask when `lessUmask`, as any newly made file), reaches
// the disk first when `sync`, and is renamed over `path`. A reader sees the
// old file or the new one, never a part. False with errno set when a step
// fails; the temporary file is gone then.
struct ReplaceOptions {
    unsigned mode = 0666;
    bool lessUmask = true;
    bool sync = false;
};
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options = {});

}  // namespace qz
