// The verify copy "prndata.dat": in verify mode every piece a page writes is
// appended to it, zero-padded to 4, in write order. It lives in the folder
// "Kestova" of the common application-data folder; that folder is never
// created, and any failure to open or write the file skips the copy
// silently: the job itself is never affected. The file is private (0600)
// and never opened through a link planted in its place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace rasterprep {

class VerifyCopy {
public:
    // The file under the machine's common application-data folder.
    VerifyCopy();
    explicit VerifyCopy(std::filesystem::path file);

    // Deletes the file the first time it is called for the page, so that the
    // copy holds the whole page from its first header record on.
    void StartPage();

    // Appends head then body, then zeros up to a multiple of 4 of their
    // combined length. The file is opened for each piece and held under an
    // exclusive lock while it is written; a file locked by someone else is
    // skipped.
    void Append(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body = {});

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    bool started_ = false;
};

}  // namespace rasterprep
