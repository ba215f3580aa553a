// The files of one run: the output, written under a temporary name beside
// OUTPUT and renamed onto it at the end, and the block files of streams 1-4
// in a private directory under $TMPDIR. Whatever is left is removed on
// failure, at destruction, and on SIGINT or SIGTERM.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/replace_file.h"

namespace hostcommon {

class TempFiles {
public:
    static constexpr int kBlockStreams = 4;

    TempFiles();
    ~TempFiles();  // removes what was not committed
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // Creates the temporary output beside `output`; its descriptor, or -1
    // with `error` set to the OS error text.
    int CreateOutput(const std::string& output, std::string& error);

    // Creates the block file of `stream` (1-4), making the private directory
    // at the first call; its descriptor, or -1 with errno set and `failed`
    // naming what could not be made.
    int CreateBlockFile(int stream, std::string& failed);
    void RemoveBlockFile(int stream);

    // Renames the temporary output onto the output, private (0600); false with `error` set to the OS error text.
    bool Commit(std::string& error);

    // Removes the temporary output, the block files and the directory.
    void RemoveAll();

    // Removes the files as RemoveAll does when SIGINT or SIGTERM arrives,
    // then lets the signal end the process.
    void RemoveOnSignal();

    const std::string& blockDirectory() const { return directory_; }
    // The path of the block file of `stream` (1-4), made or to be made.
    std::string blockPath(int stream) const;

private:
    std::optional<qz::ReplacementFile> output_;
    std::string directory_;
    std::array<std::string, kBlockStreams> blocks_;
};

}  // namespace hostcommon
