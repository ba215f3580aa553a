// The messenger's loop: one message at a time, each answered only after the
// user has closed what it showed.
#include "messenger.h"

#include "platform/fileops.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace qz::messenger {
namespace {

// The objects of one run, closed in reverse order on every way out.
struct Objects {
    bool markOwned = false;
    win::HANDLE mark = nullptr;
    win::HANDLE communication = nullptr;
    win::HANDLE terminal = nullptr;
    win::HANDLE message = nullptr;
    win::HANDLE answer = nullptr;

    ~Objects() {
        if (markOwned) win::ReleaseMutex(mark);
        for (win::HANDLE h : {communication, terminal, message, answer, mark}) {
            if (h != nullptr) win::CloseHandle(h);
        }
    }
};

// A manual-reset event, reset whether it is new or existed already.
win::HANDLE ResetEventNamed(const char16_t* name) {
    win::HANDLE event = win::CreateEventW(nullptr, 1, 0, name);
    if (event != nullptr) win::ResetEvent(event);
    return event;
}

bool IsSet(win::HANDLE event) { return win::WaitForSingleObject(event, 0) == win::WAIT_OBJECT_0; }

}  // namespace

int ReadMessengerData(MESSENGER_DATA* record) {
    *record = MESSENGER_DATA{};
    ExclusiveFile file = ExclusiveFile::Open(DataFilePath(), ExclusiveFile::Mode::kReadExisting);
    if (!file.is_open()) return -1;
    unsigned char bytes[kRecordSize] = {};
    const long long got = file.Read(bytes, sizeof bytes);
    file.Close();
    if (got < 0) return -1;
    *record = RecordFromBytes(bytes, static_cast<std::size_t>(got));
    return 0;
}

void HandleMessage(int readResult, const MESSENGER_DATA& record, MessengerUi& ui,
                   const MessengerOptions& options) {
    if (readResult == 0 && record.nType == MSG_TYPE_ERROR) {
        ui.ShowErrorBox(qz::AnsiToUtf16(ErrorText(record)));
        return;
    }
    if (readResult == 0 && record.nType == MSG_TYPE_OPEN_FILE) {
        // A request whose texts do not fit is refused as an unknown one.
        if (const auto request = SplitOpenFileRecord(record)) {
            OpenPrintFileRequest(*request, ui, options);
            return;
        }
    }
    ui.ShowErrorBox(kDataErrorText);
}

int RunMessenger(MessengerUi& ui, const MessengerOptions& options) {
    Objects o;
    // The mark is held until the other objects are ready: a writer that
    // finds it passes through it before announcing a message, so the resets
    // below never swallow a message meant for this messenger.
    o.mark = win::CreateMutexW(nullptr, 1, kDovEzoMutex);
    // Another messenger runs (or the mark cannot be made): end at once.
    if (o.mark == nullptr || win::GetLastError() == win::ERROR_ALREADY_EXISTS) return 1;
    o.markOwned = true;
    o.communication = win::CreateMutexW(nullptr, 0, kCommunicationMutex);
    o.terminal = ResetEventNamed(kTerminalEvent);
    o.message = ResetEventNamed(kMessageEvent);
    o.answer = ResetEventNamed(kRetMessageEvent);
    // Without all of them the messenger could only spin or hang its writers.
    if (o.communication == nullptr || o.terminal == nullptr || o.message == nullptr ||
        o.answer == nullptr) {
        return 1;
    }
    o.markOwned = false;
    win::ReleaseMutex(o.mark);

    const win::HANDLE wakers[2] = {o.message, o.terminal};
    bool end = false;
    while (!end) {
        if (win::WaitForMultipleObjects(2, wakers, 0, win::INFINITE) == win::WAIT_FAILED) break;
        if (IsSet(o.terminal)) {
            win::ResetEvent(o.terminal);
            end = true;  // this round is still finished
        }
        if (!IsSet(o.message)) continue;
        win::ResetEvent(o.message);
        MESSENGER_DATA record{};
        const win::DWORD taken = win::WaitForSingleObject(o.communication, win::INFINITE);
        const bool held = taken == win::WAIT_OBJECT_0 || taken == win::WAIT_ABANDONED;
        const int read = ReadMessengerData(&record);
        if (held) win::ReleaseMutex(o.communication);
        HandleMessage(read, record, ui, options);
        win::SetEvent(o.answer);
    }
    return 1;
}

}  // namespace qz::messenger
