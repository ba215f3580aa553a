/*
 * Checks a registry API that keeps each root key in its own text hive file under the temporary
 * root's registry folder (HKLM.hive, HKCU.hive), so values set through RegCreateKeyEx and
 * RegSetValueEx come back through RegOpenKeyEx, RegQueryValueEx and the enumerators, from another
 * process too. Set and Get wrap one open, one call and one close, as callers use the API. InChild
 * and the concurrent writers fork, so the parent reads only what reached the file. Other checks
 * write hive text by hand to reach the parser, the notes kept by qz::ErrorDetail, the size bounds
 * and the hive lock.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/error_detail.h"
#include "platform/file_lock.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform_testing/lock_holder.h"
#include "platform_testing/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace win;
using Bytes = std::vector<std::uint8_t>;

// Puts each UTF-16 unit low byte first, so u"A" gives 41 00 00 00 with the terminator and 41 00
// without it; units are copied as they are, so a lone surrogate survives unchanged.
Bytes Utf16Le(std::u16string_view text, bool terminator = true) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminator) out.insert(out.end(), {0, 0});
    return out;
}

// Copies the whole file byte for byte, so tests can compare hive text exactly, "\r\n" included; a
// file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode keeps "\r\n" and a byte order mark as written, and the temporary stream is flushed
// and closed at the end of the statement, before any registry call reads the file.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Opens (creating) `path` under `root` with `sam`, sets one value, closes.
std::uint32_t Set(HKEY root, std::u16string_view path, std::u16string_view name,
                  std::uint32_t type, const Bytes& data, std::uint32_t sam = KEY_WRITE) {
    HKEY key = nullptr;
    std::uint32_t rc = RegCreateKeyEx(root, path, 0, sam, &key);
    // A failed create leaves no handle, so its code is returned without a close; this is how a bad
    // path reaches the caller as ERROR_INVALID_PARAMETER.
    if (rc != ERROR_SUCCESS) return rc;
    // The size is narrowed to 32 bits; the largest data set here is 1 MiB plus one byte.
    rc = RegSetValueEx(key, name, type, data.data(), static_cast<std::uint32_t>(data.size()));
    RegCloseKey(key);
    return rc;
}

// The type starts as all ones, so a type the query never filled cannot match an expected one.
struct Read {
    std::uint32_t rc = ERROR_SUCCESS;
    std::uint32_t type = 0xFFFFFFFF;
    Bytes data;
};

// Reads a value the way callers do: its size first, then its bytes.
Read Get(HKEY root, std::u16string_view path, std::u16string_view name,
         std::uint32_t sam = KEY_READ) {
    Read r;
    HKEY key = nullptr;
    r.rc = RegOpenKeyEx(root, path, 0, sam, &key);
    if (r.rc != ERROR_SUCCESS) return r;
    // The first query passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    std::uint32_t size = 0;
    r.rc = RegQueryValueEx(key, name, &r.type, nullptr, &size);
    if (r.rc == ERROR_SUCCESS) {
        r.data.resize(size);
        r.rc = RegQueryValueEx(key, name, &r.type, r.data.data(), &size);
        // Shrinks to the size the second query reports. A zero-size value such as REG_NONE leaves
        // the vector empty.
        r.data.resize(size);
    }
    RegCloseKey(key);
    return r;
}

// Runs `body` in a child process and returns its exit status (0 = success).
template <typename Body>
int InChild(Body body) {
    // The child leaves with _exit and never returns into the test, so the fixture's temporary root
    // is torn down only by the parent.
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    // A failed fork, a failed wait or a child killed by a signal all give -1, which never equals
    // the 0 the callers expect.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// temp_ is built before the constructor body runs, so MachineRoot() is called once the temporary
// root exists, and Hive() builds its paths on that same root.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() { qz::MachineRoot(); }  // the registry folder, for hives written by hand

    fs::path Hive(const char* name) const { return temp_.path() / "registry" / name; }

    qz::testing::TempRoot temp_;
};

struct TypedValue {
    const char16_t* name;
    std::uint32_t type;
    Bytes data;
};

// Built once and shared by the writing child and the reading parent. It holds the edge cases of
// the text form: odd byte counts, no terminator, an inner NUL, a lone surrogate, DWORD and QWORD
// values of the wrong length, an unknown type, names with quotes and backslashes, and a value
// literally named "@" next to the default value "", which the file writes as @, so the two must
// stay apart.
const std::vector<TypedValue>& EveryKindOfValue() {
    static const std::vector<TypedValue> values = {
        {u"", REG_SZ, Utf16Le(u"default value")},
        {u"None", REG_NONE, {}},
        {u"Text", REG_SZ, Utf16Le(u"Gr\u00FC\u00DFe \u65E5\u672C \"q\" \\ \\\\")},
        {u"Letter", REG_SZ, {0x41, 0x00, 0x00, 0x00}},
        {u"EmptyText", REG_SZ, Utf16Le(u"")},
        {u"NoTerminator", REG_SZ, Utf16Le(u"abc", false)},
        {u"OddText", REG_SZ, {0x41, 0x00, 0x42}},
        {u"InnerNul", REG_SZ, Utf16Le(std::u16string(u"a\0b", 3))},
        {u"LineBreak", REG_SZ, Utf16Le(u"one\r\ntwo")},
        {u"LoneSurrogate", REG_SZ, Utf16Le(std::u16string(1, char16_t(0xD800)))},
        {u"Expand", REG_EXPAND_SZ, Utf16Le(u"%ROOT%\\x")},
        {u"Multi", REG_MULTI_SZ, Utf16Le(std::u16string(u"a\0bc\0", 5))},
        {u"Binary", REG_BINARY, {0x00, 0xFF, 0x7F}},
        {u"Dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {u"ShortDword", REG_DWORD, {0x07, 0x00}},
        {u"BigEndian", REG_DWORD_BIG_ENDIAN, {0x12, 0x34, 0x56, 0x78}},
        {u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
        {u"ShortQword", REG_QWORD, {1, 2, 3}},
        {u"OddType", 0x12345678, {0xAB}},
        {u"Name \"quoted\" \\ \u00E9", REG_DWORD, {1, 0, 0, 0}},
        {u"@", REG_DWORD, {2, 0, 0, 0}},
    };
    return values;
}

// The child sets every value and exits; the parent opens the hive afresh, so each type and byte
// must pass through the file's text form unchanged.
TEST_F(RegistryTest, EveryTypeComesBackFromAnotherProcessWithItsBytes) {
    const std::u16string path = u"SOFTWARE\\Kestova\\Types";
    ASSERT_EQ(InChild([&] {
                  for (const TypedValue& v : EveryKindOfValue()) {
                      if (Set(HKEY_LOCAL_MACHINE, path, v.name, v.type, v.data) != ERROR_SUCCESS) {
                          return false;
                      }
                  }
                  return true;
              }),
              0);
    for (const TypedValue& v : EveryKindOfValue()) {
        SCOPED_TRACE(qz::Utf16ToUtf8(v.name));
        const Read r = Get(HKEY_LOCAL_MACHINE, path, v.name);
        ASSERT_EQ(r.rc, ERROR_SUCCESS);
        EXPECT_EQ(r.type, v.type);
        EXPECT_EQ(r.data, v.data);
    }
}

// Values appear in the order set, and the expected text shows how each is written: DWORD bytes 07
// 04 00 00 read little-endian give dword:00000407; QWORD bytes with 1 at index 4 give
// 0000000100000000; a two-byte DWORD cannot be a dword line and falls back to hex(4):07,00; empty
// binary is hex(3): with nothing after it; the default value is @; quotes and backslashes are
// escaped and é is stored as UTF-8. Each key ends with a blank line, and a key without values
// still gets its header.
TEST_F(RegistryTest, HiveIsWrittenInTheReadableForm) {
    const std::u16string path = u"SOFTWARE\\Kestova\\QZK-8n Tools";
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"SetupLangID", REG_DWORD, {0x07, 0x04, 0, 0}), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"Big", REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"Say \"hi\"", REG_SZ, Utf16Le(u"a\\b \u00E9")), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"", REG_SZ, Utf16Le(u"")), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"Short", REG_DWORD, {0x07, 0x00}), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, path, u"Raw", REG_BINARY, {}), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"SYSTEM\\Empty", 0, KEY_WRITE, &key), 0u);
    RegCloseKey(key);
    EXPECT_EQ(ReadText(Hive("HKLM.hive")),
              "[SOFTWARE\\Kestova\\QZK-8n Tools]\n"
              "\"SetupLangID\"=dword:00000407\n"
              "\"Big\"=qword:0000000100000000\n"
              "\"Say \\\"hi\\\"\"=\"a\\\\b \xC3\xA9\"\n"
              "@=\"\"\n"
              "\"Short\"=hex(4):07,00\n"
              "\"Raw\"=hex(3):\n"
              "\n"
              "[SYSTEM\\Empty]\n"
              "\n");
    // Only HKEY_LOCAL_MACHINE was written, so no file for the other root may appear.
    EXPECT_FALSE(fs::exists(Hive("HKCU.hive")));
}

TEST_F(RegistryTest, HandEditedHiveIsRead) {
    // Exercises what the parser must accept: a byte order mark, CRLF and LF line ends, ';' and '#'
    // comments, blank lines, spaces around a header and around '=' and ',', short and mixed-case
    // hex digits, a lower-case header naming a key already seen, and "[]" for the root key itself.
    WriteText(Hive("HKLM.hive"),
              "\xEF\xBB\xBF; written by hand\r\n"
              "\r\n"
              "# the settings key\r\n"
              "  [SOFTWARE\\WOW6432Node\\Kestova\\QZK-8n Tools]  \r\n"
              "\"SetupLangID\" = dword:7\r\n"
              "\"SetupMode\"=dword:0000000A\r\n"
              "@=\"d\"\r\n"
              "[software\\Other]\n"
              "\"Bytes\"=hex(B):01, 02 ,03,04,05,06,07,08\n"
              "\"Mixed\"=hex(3):aB,Cd\n"
              "[]\n"
              "\"AtRoot\"=qword:1\n");
    // Lookups use other spellings than the file, so each row also checks that key and value names
    // match in any case; dword:7 widens to four bytes and qword:1 to eight.
    const struct {
        const char16_t* path;
        const char16_t* name;
        std::uint32_t type;
        Bytes data;
    } expected[] = {
        {u"SOFTWARE\\WOW6432Node\\Kestova\\QZK-8n Tools", u"setuplangid", REG_DWORD, {7, 0, 0, 0}},
        {u"software\\wow6432node\\kestova\\qzk-8n tools", u"SetupMode", REG_DWORD, {10, 0, 0, 0}},
        {u"SOFTWARE\\WOW6432Node\\Kestova\\QZK-8n Tools", u"", REG_SZ, Utf16Le(u"d")},
        {u"SOFTWARE\\Other", u"Bytes", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"SOFTWARE\\Other", u"Mixed", REG_BINARY, {0xAB, 0xCD}},
        {u"", u"AtRoot", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(qz::Utf16ToUtf8(e.name));
        const Read r = Get(HKEY_LOCAL_MACHINE, e.path, e.name);
        ASSERT_EQ(r.rc, ERROR_SUCCESS);
        EXPECT_EQ(r.type, e.type);
        EXPECT_EQ(r.data, e.data);
    }
    // Both headers named the same SOFTWARE key: the first spelling holds.
    HKEY root = HKEY_LOCAL_MACHINE;
    std::u16string name;
    ASSERT_EQ(RegEnumKeyEx(root, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"SOFTWARE");
    EXPECT_EQ(RegEnumKeyEx(root, 1, &name), ERROR_NO_MORE_ITEMS);
}

// The second Set differs only in case, so it reaches the same key and value: the data becomes 2
// while the name keeps its first spelling. Subkeys are created as gamma, Alpha, beta; the Set
// calls with {} store DWORD values of zero length.
TEST_F(RegistryTest, NamesMatchInAnyCaseAndKeepTheirStoredCase) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Software\\Kestova", u"SetupMode", REG_DWORD, {1, 0, 0, 0}), 0u);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"SOFTWARE\\KESTOVA", u"SETUPMODE", REG_DWORD, {2, 0, 0, 0}), 0u);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"software\\kestova\\gamma", u"x", REG_DWORD, {}), 0u);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"software\\kestova\\Alpha", u"b", REG_DWORD, {}), 0u);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"software\\kestova\\beta", u"a", REG_DWORD, {}), 0u);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"sOfTwArE\\kEsToVa", 0, KEY_READ, &key), 0u);
    std::vector<std::u16string> keys;
    std::u16string name;
    for (std::uint32_t i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    // Subkeys come back as Alpha, beta, gamma, not in the order they were made.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));

    std::uint32_t type = 0;
    std::uint8_t data[8] = {};
    std::uint32_t size = sizeof data;
    ASSERT_EQ(RegEnumValue(key, 0, &name, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(name, u"SetupMode");
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 2);
    // Past the last value the call fails before it touches the outputs, so null type, data and
    // size pointers are allowed there.
    EXPECT_EQ(RegEnumValue(key, 1, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    // The parent lists the child under the spelling from its first creation, not the upper-case
    // one used later.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), 0u);
    ASSERT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"Kestova");
    RegCloseKey(key);
}

// Values, unlike subkeys, enumerate in the order they were created; deletion matches any case, and
// the second delete finds nothing. A null buffer with size 0 stores an empty value.
TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndDelete) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Order", 0, KEY_ALL_ACCESS, &key), 0u);
    for (const char16_t* n : {u"zeta", u"Alpha", u"mid"}) {
        ASSERT_EQ(RegSetValueEx(key, n, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    }
    EXPECT_EQ(RegDeleteValue(key, u"ALPHA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"alpha"), ERROR_FILE_NOT_FOUND);
    std::vector<std::u16string> names;
    std::u16string name;
    for (std::uint32_t i = 0; RegEnumValue(key, i, &name, nullptr, nullptr, nullptr) == 0; ++i) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"zeta", u"mid"}));
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsSizesLikeWindows) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Q", u"v", REG_SZ, Utf16Le(u"abc")), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Q", 0, KEY_READ, &key), 0u);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"v", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // 8 bytes: three UTF-16 units of 2 bytes each plus the 2-byte terminator.
    EXPECT_EQ(size, 8u);  // three units and the terminator

    std::uint8_t small[7] = {};
    size = sizeof small;
    // A 7-byte buffer is one byte short: the call fails with ERROR_MORE_DATA and still writes the
    // size it needs, 8.
    EXPECT_EQ(RegQueryValueEx(key, u"v", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);

    std::uint8_t big[16] = {};
    size = sizeof big;
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, big, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(Bytes(big, big + 8), Utf16Le(u"abc"));

    // A buffer without a size pointer is refused, while a call with no outputs at all succeeds and
    // only tells that the value exists.
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, big, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, u"missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"Q\\Missing", u"v").rc, ERROR_FILE_NOT_FOUND);
    // The same path under the other root key finds nothing, since each root has its own hive file.
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"Q", u"v").rc, ERROR_FILE_NOT_FOUND);  // other hive
}

// A read-only handle must refuse every change, leave the created child handle null and leave the
// hive file byte for byte as before; a write-only handle must refuse queries and enumeration yet
// still set values.
TEST_F(RegistryTest, HandlesAreCheckedForTheirRights) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"R", u"v", REG_DWORD, {1, 0, 0, 0}), 0u);
    const std::string before = ReadText(Hive("HKCU.hive"));

    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"R", 0, KEY_READ, &read), 0u);
    const std::uint8_t two[4] = {2, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(read, u"v", REG_DWORD, two, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueEx(read, u"new", REG_DWORD, two, 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(read, u"v"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyEx(read, u"Child", 0, KEY_ALL_ACCESS, &child), ERROR_ACCESS_DENIED);
    EXPECT_EQ(child, nullptr);
    RegCloseKey(read);
    EXPECT_EQ(ReadText(Hive("HKCU.hive")), before);

    HKEY write = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"R", 0, KEY_WRITE, &write), 0u);
    std::u16string name;
    EXPECT_EQ(RegQueryValueEx(write, u"v", nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumValue(write, 0, &name, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegEnumKeyEx(write, 0, &name), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueEx(write, u"v", REG_DWORD, two, 4), ERROR_SUCCESS);
    RegCloseKey(write);
}

TEST_F(RegistryTest, BadHandlesAndPathsAreRefused) {
    HKEY key = nullptr;
    // Paths with an empty component (leading, trailing or doubled backslash) or a line break are
    // refused by both create and open.
    for (std::u16string_view bad : {u"\\A", u"A\\", u"A\\\\B", u"A\\B\nC"}) {
        SCOPED_TRACE(qz::Utf16ToUtf8(bad));
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, bad, 0, KEY_ALL_ACCESS, &key),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, bad, 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
    }
    // A value name with a line break is refused when set, not when its key is created.
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"A", u"line\nbreak", REG_DWORD, {1, 0, 0, 0}),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, u"v", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    // Asking for the 32-bit and the 64-bit view at once is refused.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"", 0, KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY,
                           &key),
              ERROR_INVALID_PARAMETER);

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A second close of the same handle fails, and every later use of it reports
    // ERROR_INVALID_HANDLE, even opening with an empty subpath.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(key, u"v", REG_BINARY, nullptr, 0), ERROR_INVALID_HANDLE);
    HKEY sub = nullptr;
    EXPECT_EQ(RegOpenKeyEx(key, u"", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined root key succeeds; closing null does not.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// A create reports whether it made the key or found it, a differently cased path finds the same
// key, and a create relative to an open handle lands below that handle's path, here P\Q\R.
TEST_F(RegistryTest, CreateReportsDispositionAndOpensRelativeToAHandle) {
    HKEY parent = nullptr;
    std::uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"P\\Q", 0, KEY_ALL_ACCESS, &parent, &disposition),
              0u);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"p\\q", 0, KEY_READ, &again, &disposition), 0u);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);

    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyEx(parent, u"R", 0, KEY_ALL_ACCESS, &child), 0u);
    const std::uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueEx(child, u"v", REG_DWORD, one, 4), 0u);
    RegCloseKey(child);
    RegCloseKey(parent);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"P\\Q\\R", u"v").data, Bytes({1, 0, 0, 0}));
}

TEST_F(RegistryTest, KeyRemovedFromTheFileReportsDeletedHandle) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"Gone", u"v", REG_DWORD, {1, 0, 0, 0}), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Gone", 0, KEY_ALL_ACCESS, &key), 0u);
    // The hive is rewritten behind the open handle so its key no longer exists.
    WriteText(Hive("HKCU.hive"), "[Other]\n");
    EXPECT_EQ(RegQueryValueEx(key, u"v", nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(key, u"v", REG_BINARY, nullptr, 0), ERROR_KEY_DELETED);
    // The failed set must not write the hive back, so the hand-written text stays.
    EXPECT_EQ(ReadText(Hive("HKCU.hive")), "[Other]\n");
    RegCloseKey(key);
}

TEST_F(RegistryTest, HandleStaysInTheRootItWasOpenedIn) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"K", 0, KEY_ALL_ACCESS, &key), 0u);
    const fs::path other = temp_.path() / "other";
    // QZ_ROOT now points elsewhere, yet the open handle still writes into the hive it was opened
    // in, which Hive() still names; the fresh open in Get uses the new root and finds nothing.
    setenv("QZ_ROOT", other.c_str(), 1);  // TempRoot restores it
    const std::uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueEx(key, u"v", REG_DWORD, one, 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"K", u"v").rc, ERROR_FILE_NOT_FOUND);
    EXPECT_NE(ReadText(Hive("HKCU.hive")).find("\"v\"=dword:00000001"), std::string::npos);
}

// KEY_WOW64_32KEY sends HKEY_LOCAL_MACHINE\SOFTWARE to SOFTWARE\WOW6432Node, the 64-bit flag keeps
// the plain path, and the match ignores case.
TEST_F(RegistryTest, ThirtyTwoBitViewRedirectsOnlyLocalMachineSoftware) {
    const Bytes one = {1, 0, 0, 0};
    const Bytes two = {2, 0, 0, 0};
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova", u"v", REG_DWORD, one,
                  KEY_WRITE | KEY_WOW64_32KEY), 0u);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova", u"v", REG_DWORD, two,
                  KEY_WRITE | KEY_WOW64_64KEY), 0u);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"software\\kestova", u"v", KEY_READ | KEY_WOW64_32KEY).data, one);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Kestova", u"v").data, one);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kestova", u"v").data, two);
    // Already in the 32-bit tree: no second redirection.
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Kestova", u"v",
                  KEY_READ | KEY_WOW64_32KEY).data, one);

    // A key opened in the 32-bit view opens its subkeys there too.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ | KEY_WOW64_32KEY, &software), 0u);
    // Get passes no view flag, yet the value comes from the 32-bit tree, because the view travels
    // with the parent handle.
    EXPECT_EQ(Get(software, u"Kestova", u"v").data, one);
    RegCloseKey(software);

    // Elsewhere both views are one key.
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, u"SYSTEM\\Kestova", u"v", REG_DWORD, one,
                  KEY_WRITE | KEY_WOW64_32KEY), 0u);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"SYSTEM\\Kestova", u"v").data, one);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, u"SOFTWARE\\Kestova", u"v", REG_DWORD, one,
                  KEY_WRITE | KEY_WOW64_32KEY), 0u);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"SOFTWARE\\Kestova", u"v").data, one);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"SOFTWARE\\WOW6432Node\\Kestova", u"v").rc,
              ERROR_FILE_NOT_FOUND);
}

// The error detail names the hive's file and its first bad line, whichever
// call met it.
TEST_F(RegistryTest, CorruptHiveFailsEveryCallAndIsNeverOverwritten) {
    const char* const unparsable = "value data that does not parse";
    const struct {
        const char* text;
        int line;
        const char* what;
    } corrupt[] = {
        {"\"v\"=dword:1\n", 1, "a value line before any key header"},
        {"[A\n", 1, "a key header without its closing ']'"},
        {"[A\\\\B]\n", 1, "a key header with an empty or invalid key name"},
        {"[A]\n\"v\"=dword:123456789\n", 2, unparsable},  // nine digits
        {"[A]\n\"v\"=dword:\n", 2, unparsable},
        {"[A]\n\"v\"=dword:1 trailing\n", 2, unparsable},
        {"[A]\n\"v\"=qword:00000000000000001\n", 2, unparsable},
        {"[A]\n\"v\"=\"unterminated\n", 2, unparsable},
        {"[A]\n\"v\"=\"bad \\n escape\"\n", 2, unparsable},
        {"[A]\n\"v\"=text\n", 2, unparsable},
        {"[A]\n\"v\"=hex(3):1,02\n", 2, unparsable},
        {"[A]\n\"v\"=hex(3):01,\n", 2, unparsable},
        {"[A]\n\"v\"=hex(3)01\n", 2, unparsable},
        {"[A]\n\"v\"=hex(x):01\n", 2, unparsable},
        {"[A]\n\"v\"=dword:1\n\"V\"=dword:2\n", 3, "a value named twice in one key"},
        {"[A]\n\"\xC3\x28\"=dword:1\n", 2, "text that is not UTF-8"},
        {"[A]\n; \xC3\x28\n", 2, "text that is not UTF-8"},  // in a comment too
        {"[A]\nv=dword:1\n", 2, "a value line without a valid quoted name or '@'"},
        {"[A]\n\"v\" dword:1\n", 2, "a value name without '='"},
        {"; a comment\r\n\r\n[A]\r\n\"v\"=dword:1\r\n[B\r\n", 5, "a key header without its closing ']'"},
    };
    for (const auto& c : corrupt) {
        SCOPED_TRACE(c.text);
        WriteText(Hive("HKLM.hive"), c.text);
        const std::string detail =
            "registry hive " + Hive("HKLM.hive").string() + ", line " + std::to_string(c.line) + ": " + c.what;
        HKEY key = nullptr;
        qz::NoteErrorDetail(0, "");
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"A", 0, KEY_READ, &key), ERROR_BADDB);
        EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB), detail);
        EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"", 0, KEY_READ, &key), ERROR_BADDB);
        qz::NoteErrorDetail(0, "");
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"B", 0, KEY_ALL_ACCESS, &key), ERROR_BADDB);
        EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB), detail);
        qz::NoteErrorDetail(0, "");
        EXPECT_EQ(RegQueryValueEx(HKEY_LOCAL_MACHINE, u"v", nullptr, nullptr, nullptr), ERROR_BADDB);
        EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB), detail);
        const std::uint8_t one[4] = {1, 0, 0, 0};
        qz::NoteErrorDetail(0, "");
        EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, u"v", REG_DWORD, one, 4), ERROR_BADDB);
        EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB), detail);
        EXPECT_EQ(RegDeleteValue(HKEY_LOCAL_MACHINE, u"v"), ERROR_BADDB);
        std::u16string name;
        EXPECT_EQ(RegEnumKeyEx(HKEY_LOCAL_MACHINE, 0, &name), ERROR_BADDB);
        EXPECT_EQ(ReadText(Hive("HKLM.hive")), c.text);
    }
    // The other root key is untouched by it.
    EXPECT_EQ(Set(HKEY_CURRENT_USER, u"A", u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"A", u"v").rc, ERROR_SUCCESS);
}

// The largest value a hive takes (1 MiB, written as one line of hex) comes
// back whole; a larger one is refused. A line far longer than any value
// makes, as damage leaves one, is refused with its file and line before its
// text is copied.
TEST_F(RegistryTest, ValuesAndLinesAreBounded) {
    // 1 << 20 = 1,048,576 bytes, the largest value accepted; as one hex line of "a5," per byte it
    // runs to about 3 MiB.
    const Bytes largest(1 << 20, 0xA5);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, u"A", u"largest", REG_BINARY, largest), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"A", u"largest").data, largest);
    // One byte more is refused when set, before anything is written.
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, u"A", u"larger", REG_BINARY, Bytes((1 << 20) + 1, 0xA5)),
              ERROR_INVALID_PARAMETER);

    // 5 << 20 = 5,242,880 characters, well beyond the roughly 3 MiB line the largest value makes,
    // so the parser can refuse it by length.
    const std::string junk = "[A]\n\"v\"=\"" + std::string(std::size_t{5} << 20, 'x') + "\"\n";
    WriteText(Hive("HKCU.hive"), junk);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, u"A", u"v").rc, ERROR_BADDB);
    EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB),
              "registry hive " + Hive("HKCU.hive").string() + ", line 2: a line longer than any value makes");
    EXPECT_EQ(ReadText(Hive("HKCU.hive")), junk);
}

// A note is for its own code: a caller that got another error finds none.
TEST_F(RegistryTest, ErrorDetailBelongsToItsCode) {
    WriteText(Hive("HKCU.hive"), "[A\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_NE(qz::ErrorDetail(ERROR_BADDB).find("HKCU.hive, line 1"), std::string::npos);
    // Asking with another code gets an empty string, not the ERROR_BADDB text.
    EXPECT_EQ(qz::ErrorDetail(ERROR_FILE_NOT_FOUND), "");
    qz::NoteErrorDetail(ERROR_FILE_NOT_FOUND, "elsewhere");
    // A note for a different code replaces the earlier one, so only one note is kept at a time.
    EXPECT_EQ(qz::ErrorDetail(ERROR_BADDB), "");
    EXPECT_EQ(qz::ErrorDetail(ERROR_FILE_NOT_FOUND), "elsewhere");
}

// Three children each set 30 values named w<writer>_<index> with data {writer, index, 0, 0}, every
// Set a separate open and close of one shared key. All 90 must survive, so no writer may overwrite
// the hive with a copy that lacks another's values.
TEST_F(RegistryTest, ProcessesWritingOneKeyAtOnceKeepEachOthersValues) {
    constexpr int kWriters = 3;
    constexpr int kValuesEach = 30;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kValuesEach; ++i) {
                const std::u16string name = qz::Utf8ToUtf16("w" + std::to_string(w) + "_" + std::to_string(i));
                ok = ok && Set(HKEY_CURRENT_USER, u"Shared", name, REG_DWORD,
                               {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(i), 0, 0}) ==
                               ERROR_SUCCESS;
            }
            // _exit keeps each child from returning into the test and tearing down the fixture.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            const std::u16string name = qz::Utf8ToUtf16("w" + std::to_string(w) + "_" + std::to_string(i));
            const Read r = Get(HKEY_CURRENT_USER, u"Shared", name);
            ASSERT_EQ(r.rc, ERROR_SUCCESS) << w << "_" << i;
            EXPECT_EQ(r.data, Bytes({static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(i), 0, 0}));
        }
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Shared", 0, KEY_READ, &key), 0u);
    std::u16string name;
    // Index 90 is one past the last value, so nothing beyond the 90 written may exist.
    EXPECT_EQ(RegEnumValue(key, kWriters * kValuesEach, &name, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

// A hive whose lock a stuck process holds fails a change within the bound,
// naming the lock and the process, and keeps what it holds; reads go on,
// and once the process has ended the change is made.
TEST_F(RegistryTest, AChangeWaitsForAStuckLockOnlyWithinTheBound) {
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, u"K", u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    const std::string before = ReadText(Hive("HKLM.hive"));
    const std::chrono::seconds previous = qz::SetLockWaitBound(std::chrono::seconds(3));
    {
        const qz::ScopedTimeScale scale(0.01);
        // Another process holds HKLM.hive.lock until the holder is destroyed at the end of this
        // block.
        qz::testing::LockHolder holder(Hive("HKLM.hive.lock"));
        ASSERT_TRUE(holder.held());
        // The holder's command name, read from /proc, must appear in the detail next to its
        // process id.
        std::ifstream comm("/proc/" + std::to_string(holder.pid()) + "/comm");
        std::string command;
        std::getline(comm, command);
        // The change gives up with ERROR_REGISTRY_IO_FAILED; the detail names the hive, the lock
        // file, the holder and the 3 s bound that was set, and the hive keeps its old text.
        EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, u"K", u"v", REG_DWORD, {2, 0, 0, 0}), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(qz::ErrorDetail(ERROR_REGISTRY_IO_FAILED),
                  "registry hive " + Hive("HKLM.hive").string() + ": the lock " + Hive("HKLM.hive.lock").string() +
                      " is held by process " + std::to_string(holder.pid()) + " (" + command +
                      ") and was not freed within 3 s");
        EXPECT_EQ(ReadText(Hive("HKLM.hive")), before);
        // Reads need no lock here: the old value is still returned while the lock is held.
        EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"K", u"v").data, (Bytes{1, 0, 0, 0}));
        // The other hive has a lock of its own.
        EXPECT_EQ(Set(HKEY_CURRENT_USER, u"K", u"v", REG_DWORD, {4, 0, 0, 0}), ERROR_SUCCESS);
    }
    qz::SetLockWaitBound(previous);
    // The holder is gone, so the lock is free and the change goes through.
    EXPECT_EQ(Set(HKEY_LOCAL_MACHINE, u"K", u"v", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, u"K", u"v").data, (Bytes{3, 0, 0, 0}));
}

}  // namespace
