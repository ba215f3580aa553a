// The machine root is the user's alone: every folder the layer makes under
// it is 0700 and every file 0600 whatever the umask (a copied program keeps
// its owner's execute bit), one an earlier version left open to others is
// tightened when next written without losing what it holds, and another
// user can open nothing under it; a stuck holder of the spooler's lock ends
// a change within the bound, in words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/fileops.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/usb.h"
#include "platform_testing/lock_holder.h"
#include "platform_testing/file_modes.h"
#include "platform_testing/other_user.h"
#include "spooler_fixture.h"

namespace spooltest {
namespace {

namespace fs = std::filesystem;
using qz::testing::ModeOf;
using qz::testing::ScopedUmask;

std::uint32_t SetDword(win::HKEY hive, std::uint32_t value) {
    win::HKEY key = nullptr;
    std::uint32_t rc = win::RegCreateKeyEx(hive, u"SOFTWARE\\Kestova\\Private", 0, win::KEY_WRITE, &key);
    if (rc != 0) return rc;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    rc = win::RegSetValueEx(key, u"v", win::REG_DWORD, bytes, sizeof value);
    win::RegCloseKey(key);
    return rc;
}

std::uint32_t GetDword(win::HKEY hive) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(hive, u"SOFTWARE\\Kestova\\Private", 0, win::KEY_READ, &key) != 0) return 0;
    std::uint32_t value = 0, size = sizeof value;
    win::RegQueryValueEx(key, u"v", nullptr, reinterpret_cast<std::uint8_t*>(&value), &size);
    win::RegCloseKey(key);
    return value;
}

class PrivateTreeTest : public SpoolerTest {
protected:
    // A program and a data file outside the root, as a package holds them.
    void SetUp() override {
        package_ = root.path().parent_path() / (root.path().filename().native() + ".package");
        fs::create_directories(package_);
        std::ofstream(package_ / "tool.dll") << "code";
        std::ofstream(package_ / "data.bin") << "data";
        fs::permissions(package_ / "tool.dll", static_cast<fs::perms>(0755));
        fs::permissions(package_ / "data.bin", static_cast<fs::perms>(0644));
    }
    void TearDown() override { fs::remove_all(package_); }

    // What the layer makes of each kind under the root: hives and their
    // locks, the spooler's state, lock, job and history, a port's lock and
    // output, the USB device store, the table of named objects, copies of a
    // program and of a data file, and the messenger's data file.
    void MakeEveryKind(std::uint32_t round) {
        ASSERT_EQ(SetDword(win::HKEY_LOCAL_MACHINE, round), 0u);
        ASSERT_EQ(SetDword(win::HKEY_CURRENT_USER, round), 0u);
        if (round == 1) {
            AddDriver(u"Test RAW");
            AddPrinter(u"Test", u"FILE:");
        }
        ASSERT_NE(Print(u"Test", Pattern(100, round)), 0u);
        qz::usb::Store store;
        store.devices.resize(1);
        store.devices[0].instanceId = u"USB\\VID_0A1B&PID_2C3D\\" + qz::Utf8ToUtf16(std::to_string(round));
        qz::usb::SaveStore(store);
        win::HANDLE mutex = win::CreateMutexW(nullptr, 0, u"Global\\PrivateTree");
        ASSERT_NE(mutex, nullptr);
        win::CloseHandle(mutex);
        const std::u16string system = win::GetSystemDirectory();
        ASSERT_TRUE(win::CopyFileW(qz::Utf8ToUtf16((package_ / "tool.dll").native()).c_str(),
                                   (system + u"\\tool.dll").c_str(), 0));
        ASSERT_TRUE(win::CopyFileW(qz::Utf8ToUtf16((package_ / "data.bin").native()).c_str(),
                                   (system + u"\\data.bin").c_str(), 0));
        qz::ExclusiveFile data =
            qz::ExclusiveFile::Open(win::GetWindowsDirectory() + u"\\qzdata.qzd", qz::ExclusiveFile::Mode::kWriteCreateAlways);
        ASSERT_TRUE(data.is_open());
        ASSERT_TRUE(data.Write("record", 6));
        ASSERT_TRUE(data.Close());
    }

    // Every entry under the root with its mode.
    std::map<std::string, unsigned> Modes() const {
        std::map<std::string, unsigned> modes;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            modes[entry.path().lexically_relative(root.path()).native()] = ModeOf(entry.path());
        }
        return modes;
    }

    fs::path package_;
};

TEST_F(PrivateTreeTest, EveryFolderAndFileIsTheUsersAloneWhateverTheUmask) {
    // One made under either umask: the second in a root of its own.
    const fs::path second = root.path() / "second";
    for (const mode_t mask : {022, 077}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        if (mask == 077) {
            fs::create_directory(second);
            ::setenv("QZ_ROOT", second.c_str(), 1);
        }
        const fs::path top = qz::MachineRoot();
        MakeEveryKind(1);
        const struct {
            const char* path;
            unsigned mode;
        } expected[] = {
            {"registry", 0700},
            {"registry/HKLM.hive", 0600},
            {"registry/HKLM.hive.lock", 0600},
            {"registry/HKCU.hive", 0600},
            {"registry/HKCU.hive.lock", 0600},
            {"spool", 0700},
            {"spool/state.json", 0600},
            {"spool/.lock", 0600},
            {"spool/jobs", 0700},
            {"spool/history.jsonl", 0600},
            {"spool/ports", 0700},
            {"spool/ports/FILE_.lock", 0600},
            {"spool/output", 0700},
            {"spool/output/FILE_", 0700},
            {"usb", 0700},
            {"usb/devices.json", 0600},
            {"objects", 0700},
            {"objects/table", 0600},
            {"Windows/System32/tool.dll", 0700},  // a program keeps its owner's execute bit
            {"Windows/System32/data.bin", 0600},
            {"Windows/qzdata.qzd", 0600},
            {"Windows/System32/spool/drivers/x64/3", 0700},
        };
        for (const auto& e : expected) EXPECT_EQ(ModeOf(top / e.path), e.mode) << e.path;
        EXPECT_EQ(ModeOf(top), 0700u);
        for (const auto& [path, mode] : Modes()) {
            const bool program = path.ends_with("tool.dll");
            const bool folder = fs::is_directory(root.path() / path);
            EXPECT_EQ(mode, folder || program ? 0700u : 0600u) << path;
        }
    }
}

// A root an earlier version made, with folders and files open to others:
// what is written again is closed to them and keeps what it held. (The
// folders of the directory map, the spool's jobs folder and the table of
// named objects are closed at a process's first use of them: the machine
// root's and the private files' own tests.)
TEST_F(PrivateTreeTest, ARootOpenToOthersIsTightenedWhenNextWrittenAndLosesNothing) {
    ScopedUmask umask(022);
    MakeEveryKind(1);
    for (const auto& [path, mode] : Modes()) fs::permissions(root.path() / path, static_cast<fs::perms>(mode | 0044));
    const std::size_t history = qz::spooler::admin::History().size();

    MakeEveryKind(2);
    EXPECT_EQ(GetDword(win::HKEY_LOCAL_MACHINE), 2u);
    EXPECT_EQ(qz::spooler::admin::History().size(), history + 1);
    for (const char* written :
         {"registry/HKLM.hive", "registry/HKLM.hive.lock", "registry/HKCU.hive", "registry/HKCU.hive.lock",
          "spool/state.json", "spool/.lock", "spool/history.jsonl", "spool/ports",
          "spool/ports/FILE_.lock", "spool/output/FILE_", "usb", "usb/devices.json",
          "Windows/System32/data.bin", "Windows/qzdata.qzd"}) {
        EXPECT_EQ(ModeOf(root.path() / written) & 077, 0u) << written;
    }
    EXPECT_EQ(ModeOf(root.path() / "Windows/System32/tool.dll"), 0700u);
}

// Another user can open nothing under the root: no file to read, and no
// lock to take and hang the user's printing with.
TEST_F(PrivateTreeTest, AnotherUserCanOpenNothingUnderTheRoot) {
    if (!qz::testing::CanActAsOtherUser()) GTEST_SKIP() << qz::testing::kNoOtherUser;
    ScopedUmask umask(022);
    MakeEveryKind(1);
    std::vector<std::string> paths{root.path().native()};
    for (const auto& [path, mode] : Modes()) paths.push_back((root.path() / path).native());
    ASSERT_GT(paths.size(), 20u);
    // The folder holding the temporary root is open to all (as /tmp is).
    EXPECT_TRUE(qz::testing::RunAsOtherUser([&] {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 || errno != EACCES) return false;
        }
        return true;
    }));
}

// A stuck holder of the spooler's lock fails a change within the bound,
// naming the lock and the process; the change is made once it has ended.
TEST_F(PrivateTreeTest, AChangeWaitsForTheSpoolersStuckLockOnlyWithinTheBound) {
    AddDriver(u"Test RAW");
    const std::chrono::seconds previous = qz::SetLockWaitBound(std::chrono::seconds(4));
    {
        const qz::ScopedTimeScale scale(0.01);
        qz::testing::LockHolder holder(Spool() / ".lock");
        ASSERT_TRUE(holder.held());
        std::ifstream comm("/proc/" + std::to_string(holder.pid()) + "/comm");
        std::string command;
        std::getline(comm, command);
        EXPECT_EQ(qz::spooler::admin::AddPrinter(u"Test", u"Test RAW", u"FILE:"), 1016u);
        EXPECT_EQ(qz::ErrorDetail(1016), "spool folder " + Spool().string() + ": the lock " + (Spool() / ".lock").string() +
                                             " is held by process " + std::to_string(holder.pid()) + " (" + command +
                                             ") and was not freed within 4 s");
    }
    qz::SetLockWaitBound(previous);
    EXPECT_EQ(qz::spooler::admin::AddPrinter(u"Test", u"Test RAW", u"FILE:"), 0u);
}

}  // namespace
}  // namespace spooltest
