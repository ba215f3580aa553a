// The installer tests' fixture: a fresh machine root, a driver package
// beside a fake installer folder (the current directory while a test runs),
// administrator rights, and the boxes the installer shows, recorded and
// answered OK.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "installer.h"
#include "platform/fileversion.h"
#include "platform/spooler.h"
#include "platform_testing/temp_root.h"
#include "ui/modal.h"

namespace setuptest {

namespace fs = std::filesystem;

struct Box {
    std::u16string caption;
    std::u16string text;
    unsigned icon = 0;
    bool owned = false;
};

class BoxRecorder : public ui::ModalHook {
public:
    std::optional<ui::ModalAnswer> Answer(const ui::ModalRequest& request) override;
    std::vector<Box> boxes;
};

// An INF of the package subset with model "Kestova QZK-8n" (or none).
std::string PackageInf(bool withModel = true);

// A file holding the version record of `version` among other bytes, or
// none.
void WriteVersioned(const fs::path& path, std::optional<qz::FileVersion> version);

class SetupTest : public ::testing::Test {
protected:
    qz::testing::TempRoot root;
    fs::path package;  // the installer's folder

    void SetUp() override;
    void TearDown() override;

    // One run of the installer in `language` with these system calls.
    int Run(std::u16string_view commandLine = u"", drvsetup::SystemCalls calls = {});

    std::vector<win::PRINTER_INFO_2W> Printers();
    std::optional<win::PRINTER_INFO_2W> Printer(std::u16string_view name);
    std::vector<std::u16string> Drivers();
    std::vector<std::u16string> OemFiles();
    std::vector<std::u16string> BoxCaptions() const;
    fs::path SystemDir() const { return root.path() / "Windows/System32"; }

    BoxRecorder recorder;

private:
    ui::ModalHook* previousHook_ = nullptr;
    fs::path previousDir_;
    std::optional<qz::ElevatedScope> elevated_;
};

}  // namespace setuptest
