// The sink of `qzprint --output`: the host printer's documents go into a
// temporary file beside FILE, which Commit renames onto FILE. A file not
// committed is removed with the object (or on SIGINT/SIGTERM once armed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostcommon/temp_files.h"
#include "platform/spooler.h"

namespace qzprint {

class OutputFile final : public qz::spooler::HostPrinter::Sink {
public:
    explicit OutputFile(std::string path) : path_(std::move(path)) {}
    ~OutputFile() override;

    // The first document makes the temporary file; later ones append to it.
    std::uint32_t StartDoc(std::u16string_view document) override;
    std::uint32_t Write(const std::uint8_t* data, std::uint32_t size) override;
    std::uint32_t EndDoc() override { return 0; }
    void Close(bool documentOpen) override;

    // Removes the temporary file when SIGINT or SIGTERM arrives.
    void RemoveOnSignal() { temp_.RemoveOnSignal(); }
    // Renames the temporary file onto FILE: false with error() set.
    bool Commit();
    // The operating system's text for the last failure.
    const std::string& error() const { return error_; }

private:
    bool CloseFile();

    std::string path_;
    hostcommon::TempFiles temp_;
    int fd_ = -1;
    bool created_ = false;
    std::string error_;
};

}  // namespace qzprint
