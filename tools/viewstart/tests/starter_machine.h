// A throw-away machine for the starter's tests: a fresh $QZ_ROOT, a program
// folder in it, and stand-in viewer libraries placed where the starter looks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/root.h"
#include "platform_testing/temp_root.h"

namespace viewstart::testing {

namespace fs = std::filesystem;

// What lies at one place under the library's file name.
enum class Library {
    kNone,
    kEntry,    // the stand-in with the entry
    kNoEntry,  // a loadable library without it
    kJunk,     // a file that is no library at all
};

class StarterMachine : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(AppDir());
        fs::create_directories(SysWowDir());
        setenv("VIEWSTART_PROBE_LOG", LogPath().c_str(), 1);
    }
    void TearDown() override { unsetenv("VIEWSTART_PROBE_LOG"); }

    fs::path AppDir() const { return root_.path() / "app"; }
    fs::path SysWowDir() const { return qz::OsPath(win::GetWindowsDirectory()) / "SysWOW64"; }
    fs::path LogPath() const { return root_.path() / "probe.log"; }

    // Puts `library` into `dir` as jobview.dll; returns the file's path.
    fs::path Place(Library library, const fs::path& dir) const {
        const fs::path target = dir / "jobview.dll";
        switch (library) {
            case Library::kNone:
                break;
            case Library::kEntry:
                fs::copy_file(VIEWSTART_PROBE_ENTRY, target, fs::copy_options::overwrite_existing);
                break;
            case Library::kNoEntry:
                fs::copy_file(VIEWSTART_PROBE_NO_ENTRY, target, fs::copy_options::overwrite_existing);
                break;
            case Library::kJunk:
                std::ofstream(target, std::ios::binary) << "MZ this is no shared object";
                break;
        }
        return target;
    }

    // The stand-ins' log, one event a line.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    qz::testing::TempRoot root_;
};

}  // namespace viewstart::testing
