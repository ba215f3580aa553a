/*
 * Checks the envhelpers readers against a registry and a file tree set up inside each fixture's
 * temporary root. SettingsKeyTest writes values under kToolsKeyPath, by default in the 32-bit
 * view. It checks that ReadToolsDword and GetViewerLanguage take only a four-byte value from that
 * view, and fall back to 0 and 1033 otherwise. DriverDirTest moves QZ_ROOT and checks the wide and
 * ANSI driver directory strings by opening files through them. It covers the default root, a
 * 300-character root and two non-ASCII roots.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "envhelpers/envhelpers.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/temp_root.h"

namespace {

using envhelpers::GetDriverDirA;
using envhelpers::GetDriverDirW;
using envhelpers::GetViewerLanguage;
using envhelpers::kSetupLangIdValue;
using envhelpers::kSetupModeValue;
using envhelpers::kToolsKeyPath;
using envhelpers::ReadToolsDword;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A value under the settings key as the installer leaves it.
struct Stored {
    // Passed unchanged as the value's type, so any type can be paired with any byte count.
    std::uint32_t type;
    Bytes data;
};

class SettingsKeyTest : public ::testing::Test {
protected:
    SettingsKeyTest() { qz::MachineRoot(); }  // the registry folder, for hives written by hand

    // Writes the value in the given registry view (32-bit: where the
    // installer writes it).
    static void Store(std::u16string_view name, const Stored& v,
                      std::uint32_t view = win::KEY_WOW64_32KEY) {
        win::HKEY key = nullptr;
        // A fatal assertion here returns only from this helper, not from the test that called it.
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kToolsKeyPath, 0,
                                      win::KEY_WRITE | view, &key),
                  win::ERROR_SUCCESS);
        // The size comes from the bytes, not from the type, so a REG_DWORD of two or eight bytes
        // can be written.
        ASSERT_EQ(win::RegSetValueEx(key, name, v.type, v.data.data(),
                                     static_cast<std::uint32_t>(v.data.size())),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);
    }

    // Makes the key, without `name` in it.
    static void CreateKeyWithout(std::u16string_view name) {
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kToolsKeyPath, 0,
                                      win::KEY_WRITE | win::KEY_WOW64_32KEY, &key),
                  win::ERROR_SUCCESS);
        // The result is not checked, so deleting a value that is not there still lets the case go
        // on.
        win::RegDeleteValue(key, name);
        win::RegCloseKey(key);
    }

    qz::testing::TempRoot temp_;
};

// Little-endian: Dword(0x12345678) gives the bytes 78 56 34 12.
Bytes Dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Any type with exactly four bytes reads as their little-endian number, and any other size reads
// as 0. The REG_SZ bytes 41 00 00 00 give 0x41, while a REG_QWORD whose low four bytes hold 4
// still gives 0.
TEST_F(SettingsKeyTest, ReadToolsDwordNeedsExactlyFourBytesOfAnyType) {
    const struct {
        const char* what;
        std::optional<Stored> value;  // none: the key exists without the value
        std::uint32_t expected;
    } cases[] = {
        {"no value", std::nullopt, 0},
        {"REG_DWORD", Stored{win::REG_DWORD, Dword(0x12345678)}, 0x12345678},
        {"REG_SZ of 4 bytes", Stored{win::REG_SZ, {0x41, 0x00, 0x00, 0x00}}, 0x41},
        {"REG_BINARY of 4 bytes", Stored{win::REG_BINARY, Dword(0x80000004)}, 0x80000004},
        {"REG_QWORD", Stored{win::REG_QWORD, {4, 0, 0, 0, 0, 0, 0, 0}}, 0},
        {"REG_BINARY of 3 bytes", Stored{win::REG_BINARY, {4, 0, 0}}, 0},
        {"REG_DWORD of 2 bytes", Stored{win::REG_DWORD, {4, 0}}, 0},
        {"empty", Stored{win::REG_DWORD, {}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the key without the value, so the no-value case cannot see an
        // earlier case's value.
        CreateKeyWithout(kSetupModeValue);
        if (c.value) Store(kSetupModeValue, *c.value);
        EXPECT_EQ(ReadToolsDword(kToolsKeyPath, kSetupModeValue), c.expected);
    }
}

TEST_F(SettingsKeyTest, ReadToolsDwordFindsTheValueOnlyWhereTheInstallerPutsIt) {
    EXPECT_EQ(ReadToolsDword(kToolsKeyPath, kSetupModeValue), 0u) << "no key";

    // This value is written only in the 64-bit view, while the reader looks in the 32-bit view,
    // where Store writes by default.
    Store(kSetupModeValue, {win::REG_DWORD, Dword(4)}, win::KEY_WOW64_64KEY);
    EXPECT_EQ(ReadToolsDword(kToolsKeyPath, kSetupModeValue), 0u) << "64-bit view only";

    Store(kSetupModeValue, {win::REG_DWORD, Dword(6)});
    // A key path and value name that differ from the constants only in letter case still find the
    // value.
    EXPECT_EQ(ReadToolsDword(u"software\\KESTOVA\\qzk-8n tools", u"setupmode"), 6u);
    EXPECT_EQ(ReadToolsDword(kToolsKeyPath, u"Other"), 0u);
}

// With the hive file replaced by text, both readers fall back to their defaults, 0 and 1033,
// rather than fail.
TEST_F(SettingsKeyTest, ReadToolsDwordReadsAsZeroFromACorruptHive) {
    std::ofstream(temp_.path() / "registry" / "HKLM.hive") << "not a hive\n";
    EXPECT_EQ(ReadToolsDword(kToolsKeyPath, kSetupModeValue), 0u);
    EXPECT_EQ(GetViewerLanguage(), 1033);
}

// Each short id and its full form give the same language, and 1034 maps to 3082, yet 3082, 0, 9
// and 2057 fall to 1033. 0x10407 has 1031 in its low 16 bits and still gives 1033, so all 32 bits
// are compared.
TEST_F(SettingsKeyTest, ViewerLanguageMapsSetupLangId) {
    const struct {
        std::uint32_t setupLangId;
        std::uint16_t language;
    } cases[] = {
        {4, 2052},    {2052, 2052}, {7, 1031},    {1031, 1031}, {10, 3082},   {1034, 3082},
        {12, 1036},   {1036, 1036}, {16, 1040},   {1040, 1040}, {17, 1041},   {1041, 1041},
        {18, 1042},   {1042, 1042}, {22, 1046},   {1046, 1046}, {25, 1049},   {1049, 1049},
        {31, 1055},   {1055, 1055}, {2057, 1033}, {3082, 1033}, {0, 1033},    {9, 1033},
        {1033, 1033}, {0x10407, 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setupLangId);
        Store(kSetupLangIdValue, {win::REG_DWORD, Dword(c.setupLangId)});
        EXPECT_EQ(GetViewerLanguage(), c.language);
    }
}

// This is stricter than ReadToolsDword: a four-byte REG_BINARY holding 1031 and a four-byte REG_SZ
// both give 1033.
TEST_F(SettingsKeyTest, ViewerLanguageNeedsAFourByteDword) {
    EXPECT_EQ(GetViewerLanguage(), 1033) << "no key";
    CreateKeyWithout(kSetupLangIdValue);
    EXPECT_EQ(GetViewerLanguage(), 1033) << "no value";
    const struct {
        const char* what;
        Stored value;
    } cases[] = {
        {"REG_SZ \"7\"", {win::REG_SZ, {'7', 0, 0, 0}}},
        {"REG_BINARY of 4 bytes", {win::REG_BINARY, Dword(1031)}},
        {"REG_DWORD of 2 bytes", {win::REG_DWORD, {0x07, 0x04}}},
        {"REG_DWORD of 8 bytes", {win::REG_DWORD, {0x07, 0x04, 0, 0, 0, 0, 0, 0}}},
        {"REG_QWORD", {win::REG_QWORD, {0x07, 0x04, 0, 0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store(kSetupLangIdValue, c.value);
        EXPECT_EQ(GetViewerLanguage(), 1033);
    }
    // A valid 1031 in the 64-bit view, beside an unusable value in the 32-bit view, still gives
    // 1033.
    Store(kSetupLangIdValue, {win::REG_DWORD, Dword(1031)}, win::KEY_WOW64_64KEY);
    Store(kSetupLangIdValue, {win::REG_SZ, {'7', 0, 0, 0}});
    EXPECT_EQ(GetViewerLanguage(), 1033) << "the 64-bit view is not read";
}

// Switches QZ_ROOT to a directory inside the test's TempRoot (which puts the
// variable back when the test ends).
fs::path UseRoot(const fs::path& root) {
    fs::create_directories(root);
    // The last argument 1 replaces any root set before, and the driver directory getters follow
    // the new value on their next call.
    setenv("QZ_ROOT", root.c_str(), 1);
    return root;
}

class DriverDirTest : public ::testing::Test {
protected:
    DriverDirTest() { qz::MachineRoot(); }  // the directory map, for files made directly

    qz::testing::TempRoot temp_;
};

// With no root of its own, the path lies under temp_.path() and ends in a separator so file names
// append directly, and the directory exists once asked for.
TEST_F(DriverDirTest, IsTheSystemDirectoryFollowedBySpoolDriversX64Three) {
    const std::u16string expected =
        qz::Utf8ToUtf16(temp_.path().native()) + u"/Windows/System32/spool/drivers/x64/3/";
    EXPECT_EQ(GetDriverDirW(), expected);
    EXPECT_EQ(GetDriverDirA(), qz::Utf16ToAnsi(expected));
    EXPECT_TRUE(fs::is_directory(qz::OsPath(GetDriverDirW())));
}

TEST_F(DriverDirTest, LongRootGivesTheWholePath) {
    // 300 characters of root alone: longer than the 260 a fixed buffer held.
    std::string name = temp_.path().native();
    while (300 - name.size() > 60) name += "/" + std::string(50, 'd');
    // The loop adds 51-character segments until at most 60 characters remain, then one segment
    // fills to exactly 300. A 40-character temp path grows to 91, 142, 193 and 244, and a slash
    // plus 55 letters makes 300.
    name += "/" + std::string(300 - name.size() - 1, 'e');
    const fs::path root = UseRoot(name);
    ASSERT_EQ(root.native().size(), 300u);

    const std::string suffix = "/Windows/System32/spool/drivers/x64/3/";
    EXPECT_EQ(GetDriverDirW(), qz::Utf8ToUtf16(root.native() + suffix));
    EXPECT_EQ(GetDriverDirA(), root.native() + suffix);
    EXPECT_EQ(GetDriverDirW().size(), 300 + suffix.size());

    std::ofstream(root.native() + suffix + "advdlg.dll") << "module";
    // The file written through the UTF-8 path opens through the returned wide string.
    std::FILE* f = win::FileOpenW(GetDriverDirW() + u"advdlg.dll", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(DriverDirTest, AnsiFormHoldsTheRootInCodePage1252) {
    const fs::path root = UseRoot(temp_.path() / "caf\xC3\xA9");  // "café" in UTF-8
    const std::string ansi = GetDriverDirA();
    const std::string ansiRoot = qz::Utf16ToAnsi(qz::Utf8ToUtf16(root.native()));
    EXPECT_EQ(ansi, ansiRoot + "/Windows/System32/spool/drivers/x64/3/");
    // In the ANSI form, the é of the UTF-8 root is the single byte 0xE9.
    EXPECT_NE(ansi.find("caf\xE9/"), std::string::npos);

    std::ofstream(root / "Windows/System32/spool/drivers/x64/3/QZK8n.ympi") << "platens";
    // FileOpenA must turn the ANSI form back into the directory created under the UTF-8 root.
    std::FILE* f = win::FileOpenA(ansi + "QZK8n.ympi", "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    // Seven bytes are read, and the zeroed buffer keeps them terminated for EXPECT_STREQ.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 7u);
    EXPECT_STREQ(text, "platens");
    std::fclose(f);
}

TEST_F(DriverDirTest, RootWithLettersOutsideTheCodePageIsWrittenFromDriveC) {
    const fs::path root = UseRoot(temp_.path() / "a\xE6\x97\xA5\xE6\x9C\xAC" "b");  // "a日本b" in UTF-8
    // Letters outside the code page give a fixed drive C path with backslashes instead of the
    // root, and FileOpenA still opens through it the file written under the root.
    EXPECT_EQ(GetDriverDirA(), "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\");
    std::ofstream(root / "Windows/System32/spool/drivers/x64/3/QZK8n.ympi") << "platens";
    std::FILE* f = win::FileOpenA(GetDriverDirA() + "QZK8n.ympi", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

}  // namespace
