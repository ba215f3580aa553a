/*
 * Implements the installer test fixture. SetUp writes a package (port monitor files, INF, driver
 * files) into an "installer" folder under the temporary root. It then makes that folder the
 * current directory, enters an elevated scope and installs the box recorder as the modal hook;
 * TearDown undoes these three in reverse order. Run builds a new app and installer for each call.
 * The query helpers read the spooler and the Windows/inf folder under the root.
 */
#include "setup_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/root.h"
#include "platform/text.h"

namespace setuptest {

std::optional<ui::ModalAnswer> BoxRecorder::Answer(const ui::ModalRequest& request) {
    // Every box is recorded and answered Ok at once, so no box waits for input; `owned` is set
    // when the request has an owner window.
    boxes.push_back({request.caption, request.text, request.icon, !request.owner.IsNull()});
    return ui::ModalAnswer::Ok();
}

std::string PackageInf(bool withModel) {
    std::string inf =
        "; QZK-8n.inf\r\n"
        "[Version]\r\n"
        "Signature = \"$Windows NT$\"\r\n"
        "[Models]\r\n";
    // Without the model the INF names a different model for the same section, so the installer
    // finds no matching model.
    inf += withModel ? "\"Kestova QZK-8n\" = QZK8N\r\n" : "\"Kestova QZK-9\" = QZK8N\r\n";
    inf +=
        "[QZK8N]\r\n"
        "Environment = \"Windows x64\"\r\n"
        "DataFile = qzk8n.desc\r\n"
        "RenderPlugin = drvrender.dll\r\n"
        "UIPlugin = drvui.dll\r\n"
        "Files = rasterprep.dll, advdlg.dll\r\n";
    return inf;
}

void WriteVersioned(const fs::path& path, std::optional<qz::FileVersion> version) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Bytes before and after the record mean a reader must find it inside the file, not at its
    // start.
    out << "module bytes before the record";
    if (version) {
        const qz::VersionRecord record = qz::MakeVersionRecord(*version, qz::kVersionTypeLibrary);
        // The record is copied byte for byte, so its in-memory layout is exactly what the file
        // holds.
        char bytes[sizeof record];
        std::memcpy(bytes, &record, sizeof record);
        out.write(bytes, sizeof bytes);
    }
    out << "and after it";
}

void SetupTest::SetUp() {
    qz::MachineRoot();  // the machine's folders
    package = root.path() / "installer";
    fs::create_directories(package / "FPort");
    fs::copy_file(QZ_FPORTMON, package / "FPort/QZK8nFportmon.dll");
    fs::copy_file(QZ_FPORTUI, package / "FPort/QZK8nFportui.dll");
    std::ofstream(package / "QZK-8n.inf", std::ios::binary) << PackageInf();
    for (const char* f : {"qzk8n.desc", "drvrender.dll", "drvui.dll", "rasterprep.dll", "advdlg.dll"}) {
        std::ofstream(package / f, std::ios::binary) << "driver file " << f;
    }
    // The directory before the test is kept so TearDown can return to it.
    previousDir_ = fs::current_path();
    fs::current_path(package);
    // The elevated scope lasts until TearDown resets it.
    elevated_.emplace(true);
    // The previous hook is kept and put back in TearDown.
    previousHook_ = ui::SetModalHook(&recorder);
}

void SetupTest::TearDown() {
    // Undone in reverse order of SetUp: hook, then rights, then the current directory.
    ui::SetModalHook(previousHook_);
    elevated_.reset();
    fs::current_path(previousDir_);
}

int SetupTest::Run(std::u16string_view commandLine, drvsetup::SystemCalls calls) {
    // A new app and installer per call, so runs share no state beyond the files under the root;
    // the command line sets the language.
    drvsetup::CZanfoldApp app;
    app.SetCommandLine(commandLine);
    drvsetup::CInstaller installer(app, std::move(calls));
    return installer.Run();
}

std::vector<win::PRINTER_INFO_2W> SetupTest::Printers() {
    std::vector<win::PRINTER_INFO_2W> printers;
    // A failed call is reported but does not end the test; whatever was collected is returned.
    EXPECT_TRUE(win::EnumPrintersW(win::PRINTER_ENUM_LOCAL, nullptr, 2, &printers));
    return printers;
}

// The first printer with exactly this name, or std::nullopt.
std::optional<win::PRINTER_INFO_2W> SetupTest::Printer(std::u16string_view name) {
    for (auto& p : Printers()) {
        if (p.pPrinterName == name) return p;
    }
    return std::nullopt;
}

std::vector<std::u16string> SetupTest::Drivers() {
    std::vector<win::DRIVER_INFO_2W> drivers;
    EXPECT_TRUE(win::EnumPrinterDriversW(nullptr, nullptr, 2, &drivers));
    std::vector<std::u16string> names;
    for (const auto& d : drivers) names.push_back(d.pName);
    return names;
}

std::vector<std::u16string> SetupTest::OemFiles() {
    std::vector<std::u16string> names;
    std::error_code ec;
    // The error_code form makes a missing inf folder give an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(root.path() / "Windows/inf", ec)) {
        names.push_back(qz::Utf8ToUtf16(e.path().filename().native()));
    }
    // Sorted, so tests do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::u16string> SetupTest::BoxCaptions() const {
    std::vector<std::u16string> captions;
    for (const auto& b : recorder.boxes) captions.push_back(b.caption);
    return captions;
}

}  // namespace setuptest
