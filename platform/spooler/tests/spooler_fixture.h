// The spooler tests' fixture: a fresh machine root, helpers to set up
// drivers, printers and monitor libraries, and a second process (this test
// program started again in a child mode) that plays "B".
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform_testing/temp_root.h"

namespace spooltest {

using Bytes = std::vector<std::uint8_t>;

class SpoolerTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root;

    std::filesystem::path Spool() const { return root.path() / "spool"; }
    // Copies a built module into the system directory as `name`.
    void InstallLibrary(const char* built, const std::string& name);
    // Adds the recording language monitor as monitor "Recorder".
    void AddRecorder();
    void AddDriver(const std::u16string& name, const std::u16string& languageMonitor = u"");
    void AddPrinter(const std::u16string& name, const std::u16string& port,
                    const std::u16string& driver = u"Test RAW");
    win::HANDLE Open(const std::u16string& name, win::DWORD access = 0);
    // Spools `data` as one document; the job id (0 on failure).
    std::uint32_t Print(const std::u16string& printer, const Bytes& data,
                        const std::u16string& document = u"doc");
    // The recording monitor's calls so far and its config.
    std::vector<std::string> RecordedCalls() const;
    void ConfigureRecorder(const std::string& config) const;
};

Bytes Pattern(std::size_t size, unsigned seed = 1);
Bytes ReadFile(const std::filesystem::path& path);

// Runs this program in child mode with `args` and returns its exit status
// and output.
struct ChildResult {
    int exitCode = -1;
    std::string out;
};
ChildResult RunChild(const std::vector<std::string>& args);

// Starts a child in the background; its output arrives on *outFd. With
// `inFd`, what is written to *inFd is the child's input.
pid_t StartChild(const std::vector<std::string>& args, int* outFd, int* inFd = nullptr);
// Reads one line from the child's output (empty at its end).
std::string ReadLine(int fd);

}  // namespace spooltest
