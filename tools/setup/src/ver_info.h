// The version record of one file, and the newer-file rule of the port
// monitor's copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/fileversion.h"

namespace drvsetup {

class CFVerInfo {
public:
    // The record of `path`, or of the running program when it is empty.
    explicit CFVerInfo(std::u16string_view path = {});
    virtual ~CFVerInfo() = default;
    CFVerInfo(const CFVerInfo&) = delete;
    CFVerInfo& operator=(const CFVerInfo&) = delete;

    // The four parts of the fixed file version; any output may be null.
    // FALSE when the file has no version record.
    int GetFileVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* build,
                       std::uint16_t* revision) const;

private:
    std::optional<qz::FileVersion> version_;
};

// TRUE when either file has no readable version, or the source's version is
// greater than the target's (compared part by part from the left).
int IsNewerFile(std::u16string_view source, std::u16string_view target);

}  // namespace drvsetup
