/*
 * Wraps entries of the language monitor's table, taken from MonitorTable(), so tests can call them
 * with plain strings and byte vectors. Each helper copies its string or byte arguments into local
 * buffers, because the entries take non-const pointers. Open records every handle it gets in open_
 * and Close removes it. The destructor closes whatever is left, so one test's ports do not stay
 * open into the next.
 */
#include "monitor_fixture.h"

#include <algorithm>

#include "entry.h"

namespace langmon_test {

MonitorTest::MonitorTest()
    : lm(langmon::MonitorTable()->Monitor) {
    // Every port opened against pm gets this device id, so fixture ports start with HEP in their
    // command list.
    pm.SetDeviceId(std::string(kHepId));
}

MonitorTest::~MonitorTest() {
    // Closes every port a test left open, so the same port names can be opened again by later
    // tests.
    for (HANDLE h : open_) lm.pfnClosePort(h);
}

HANDLE MonitorTest::Open(const std::u16string& port, const std::u16string& printer) {
    std::u16string name = port;
    std::u16string p = printer;
    HANDLE h = nullptr;
    win::SetLastError(0);
    // The last error is zeroed first, so the value streamed into a failure message comes from this
    // call.
    EXPECT_TRUE(lm.pfnOpenPortEx(name.data(), p.data(), &h, pm.table())) << win::GetLastError();
    if (h != nullptr) open_.push_back(h);
    return h;
}

void MonitorTest::Close(HANDLE port) {
    EXPECT_TRUE(lm.pfnClosePort(port));
    // Dropping the handle from open_ keeps the destructor from closing it a second time.
    open_.erase(std::remove(open_.begin(), open_.end(), port), open_.end());
}

BOOL MonitorTest::StartDoc(HANDLE port, DWORD jobId, const std::u16string& printer) {
    std::u16string doc = u"doc";
    std::u16string raw = u"RAW";
    win::DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
    std::u16string p = printer;
    return lm.pfnStartDocPort(port, p.data(), jobId, 1, reinterpret_cast<std::uint8_t*>(&info));
}

BOOL MonitorTest::Write(HANDLE port, const Bytes& data, DWORD* written) {
    DWORD n = 0;
    Bytes copy = data;
    BOOL ok = lm.pfnWritePort(port, copy.data(), static_cast<DWORD>(copy.size()), &n);
    if (written != nullptr) *written = n;
    return ok;
}

MonitorTest::Answer MonitorTest::Ask(HANDLE port, const char16_t* name, Bytes* out) {
    // An empty vector is passed as a null buffer with size 0, which is how a caller learns the
    // size a name needs.
    return Ask(port, name, out->empty() ? nullptr : out->data(), static_cast<DWORD>(out->size()));
}

MonitorTest::Answer MonitorTest::Ask(HANDLE port, const char16_t* name, std::uint8_t* out,
                                     DWORD size) {
    std::u16string n = name;
    Answer a;
    win::SetLastError(0);
    // Preset to a non-zero value, so a test can tell whether the entry wrote the returned count at
    // all.
    a.returned = 0xDEAD;
    a.ok = lm.pfnGetPrinterDataFromPort(port, 0, n.data(), nullptr, 0,
                                        reinterpret_cast<char16_t*>(out), size, &a.returned);
    a.error = win::GetLastError();
    return a;
}

std::uint32_t MonitorTest::Flags(HANDLE port) const {
    // Reads the flags straight from the entry, relying on the handle being the IniPort pointer.
    return reinterpret_cast<langmon::IniPort*>(port)->flags.load();
}

// Puts the four-byte header 40 00 00 07 in front of the seven bytes; the frame tests show that the
// last header byte must match the seven-byte payload.
Bytes StatusFrame(const Bytes& seven) { return Cat({{0x40, 0x00, 0x00, 0x07}, seven}); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace langmon_test
