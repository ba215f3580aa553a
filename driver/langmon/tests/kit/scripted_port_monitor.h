// A port monitor whose every answer a test scripts, and which records what it
// is asked. One is current at a time (the newest alive): the entries of
// every instance's table (any of which may be left out) reach the current
// one, from any thread, in this process and from a monitor library that
// links this kit (portmon_module.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/printmonitor.h"

namespace langmon_kit {

using win::BOOL;
using win::DWORD;
using win::HANDLE;

// What the next ReadPort delivers. Bytes left over from a step stay for the
// next read; with nothing scripted a read succeeds with 0 bytes.
struct ReadStep {
    enum class Kind { kBytes, kEmpty, kFail };
    Kind kind = Kind::kEmpty;
    std::vector<std::uint8_t> bytes;
    DWORD error = 0;

    static ReadStep Bytes(std::vector<std::uint8_t> b) { return {Kind::kBytes, std::move(b), 0}; }
    static ReadStep Empty() { return {}; }
    static ReadStep Fail(DWORD e = 31) { return {Kind::kFail, {}, e}; }
};

// What the next WritePort does; with nothing scripted it takes every byte.
struct WriteStep {
    enum class Kind { kAccept, kFail };
    Kind kind = Kind::kAccept;
    DWORD count = 0;  // kAccept: at most this many bytes
    DWORD error = 0;

    static WriteStep Accept(DWORD n) { return {Kind::kAccept, n, 0}; }
    static WriteStep Fail(DWORD e = 31) { return {Kind::kFail, 0, e}; }
};

// One GetPrinterDataFromPort call, every argument as given.
struct QueryCall {
    HANDLE port;
    DWORD controlId;
    char16_t* valueName;
    char16_t* inBuffer;
    DWORD inSize;
    char16_t* outBuffer;
    DWORD outSize;
    DWORD* returned;
};

class ScriptedPortMonitor {
public:
    enum Entry : std::uint32_t {
        kOpenPort = 1,
        kStartDocPort = 2,
        kWritePort = 4,
        kReadPort = 8,
        kEndDocPort = 16,
        kClosePort = 32,
        kGetPrinterData = 64,
        kSetPortTimeOuts = 128,
        kAll = 255,
    };

    // Becomes the current monitor until destroyed.
    explicit ScriptedPortMonitor(std::uint32_t entries = kAll);
    ~ScriptedPortMonitor();
    ScriptedPortMonitor(const ScriptedPortMonitor&) = delete;
    ScriptedPortMonitor& operator=(const ScriptedPortMonitor&) = delete;

    // The table with the chosen entries; the others null.
    win::MONITOR* table() { return &table_; }
    static ScriptedPortMonitor* Current();

    // ---- Script ----
    void FailOpen(DWORD error, int times = 1);
    void FailStartDoc(DWORD error);
    void QueueWrite(WriteStep step);
    void QueueRead(ReadStep step);
    // The device id 0x16000C answers; nullopt: the query fails with 31. An
    // id longer than the buffer fails with 122 and the size needed.
    void SetDeviceId(std::optional<std::string> id);
    void FailTimeOuts(DWORD error);
    // Called at the start of every entry with its name, outside the
    // monitor's lock: a test may block a call there.
    void SetHook(std::function<void(const std::string&)> hook);

    // ---- Record ----
    // "OpenPort <name>", "StartDocPort <printer> <job> <level>", "WritePort <n>",
    // "ReadPort <size>", "EndDocPort", "ClosePort", "GetPrinterDataFromPort <id>",
    // "SetPortTimeOuts <five values>".
    std::vector<std::string> Calls() const;
    std::vector<std::uint8_t> Written() const;  // every byte accepted, in order
    std::vector<std::vector<std::uint8_t>> Writes() const;  // per accepted call
    std::vector<win::COMMTIMEOUTS> TimeOuts() const;
    std::vector<QueryCall> Queries() const;
    int Reads() const;
    int Count(const std::string& prefix) const;
    void ClearRecord();

    // The entries (public for the table's plain functions).
    BOOL OpenPort(char16_t* name, HANDLE* handle);
    BOOL StartDocPort(HANDLE port, char16_t* printer, DWORD jobId, DWORD level,
                      std::uint8_t* docInfo);
    BOOL WritePort(HANDLE port, std::uint8_t* data, DWORD size, DWORD* written);
    BOOL ReadPort(HANDLE port, std::uint8_t* buffer, DWORD size, DWORD* read);
    BOOL EndDocPort(HANDLE port);
    BOOL ClosePort(HANDLE port);
    BOOL GetPrinterDataFromPort(HANDLE port, DWORD controlId, char16_t* valueName,
                                char16_t* inBuffer, DWORD inSize, char16_t* outBuffer,
                                DWORD outSize, DWORD* returned);
    BOOL SetPortTimeOuts(HANDLE port, win::COMMTIMEOUTS* timeOuts, DWORD reserved);

private:
    void Enter(const std::string& function);
    void Record(std::string call);

    win::MONITOR table_{};
    mutable std::mutex mutex_;
    std::function<void(const std::string&)> hook_;
    int openFailures_ = 0;
    DWORD openError_ = 0;
    DWORD startDocError_ = 0;
    DWORD timeOutsError_ = 0;
    std::deque<WriteStep> writes_;
    std::deque<ReadStep> reads_;
    std::optional<std::string> deviceId_;
    std::vector<std::string> calls_;
    std::vector<std::uint8_t> written_;
    std::vector<std::vector<std::uint8_t>> writeCalls_;
    std::vector<win::COMMTIMEOUTS> timeOuts_;
    std::vector<QueryCall> queries_;
    int reads_count_ = 0;
    std::uintptr_t nextHandle_ = 0x1000;
    ScriptedPortMonitor* previous_ = nullptr;
};

}  // namespace langmon_kit
