/*
 * Provides the spooler tests' fixture helpers and a way to run this same test binary as a second
 * process. SpoolerTest installs libraries, monitors, drivers and printers under the temporary
 * root, spools documents, and reads or writes the recording monitor's files. StartChild
 * re-executes /proc/self/exe with QZ_SPOOL_CHILD holding the arguments joined by 0x1f.
 * kChildMode's initializer runs during static initialization, so a child carries out RunChildMode
 * and exits before main or the test framework starts. The child answers with lines on stdout,
 * which the parent collects with ReadLine or RunChild.
 */
#include "spooler_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "monitors.h"
#include "platform/root.h"
#include "platform/text.h"

extern char** environ;

namespace spooltest {

namespace fs = std::filesystem;

void SpoolerTest::InstallLibrary(const char* built, const std::string& name) {
    fs::path target = root.path() / "Windows/System32" / name;
    fs::create_directories(target.parent_path());
    // overwrite_existing lets a test install the same name twice without copy_file throwing.
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

void SpoolerTest::AddRecorder() {
    InstallLibrary(QZ_RECORDING_MONITOR, "recmon.dll");
    // The elevated scope lives until the function returns, so it covers the AddMonitorW call.
    qz::ElevatedScope elevated;
    // A failed ASSERT returns only from this helper, so the calling test keeps running unless it
    // checks for a fatal failure.
    ASSERT_TRUE(win::AddMonitorW(nullptr, 2, {u"Recorder", u"Windows x64", u"recmon.dll"}))
        << win::GetLastError();
}

void SpoolerTest::AddDriver(const std::u16string& name, const std::u16string& languageMonitor) {
    qz::spooler::admin::DriverEntry entry;
    entry.name = name;
    entry.dataFile = u"data.gpd";
    entry.renderPlugin = u"render.dll";
    entry.uiPlugin = u"ui.dll";
    entry.languageMonitor = languageMonitor;
    ASSERT_EQ(qz::spooler::admin::AddDriver(entry), 0u);
}

void SpoolerTest::AddPrinter(const std::u16string& name, const std::u16string& port,
                             const std::u16string& driver) {
    ASSERT_EQ(qz::spooler::admin::AddPrinter(name, driver, port), 0u);
}

win::HANDLE SpoolerTest::Open(const std::u16string& name, win::DWORD access) {
    win::HANDLE h = nullptr;
    win::PRINTER_DEFAULTSW defaults;
    defaults.DesiredAccess = access;
    // EXPECT rather than ASSERT keeps the test going; on failure h stays nullptr, which Print
    // checks.
    EXPECT_TRUE(win::OpenPrinterW(name.c_str(), &h, &defaults)) << win::GetLastError();
    return h;
}

std::uint32_t SpoolerTest::Print(const std::u16string& printer, const Bytes& data,
                                 const std::u16string& document) {
    win::HANDLE h = Open(printer);
    // A failed open makes Print return 0, the same value as a failed StartDocPrinterW.
    if (h == nullptr) return 0;
    // DOC_INFO_1W takes non-const pointers, so the names are copied into mutable strings whose
    // data() can be passed.
    std::u16string doc = document;
    std::u16string raw = u"RAW";
    win::DOC_INFO_1W info{doc.data(), nullptr, raw.data()};
    // An id of 0 skips the page, write and end steps, but the handle is still closed.
    std::uint32_t id = win::StartDocPrinterW(h, 1, &info);
    if (id != 0) {
        win::DWORD written = 0;
        EXPECT_TRUE(win::StartPagePrinter(h));
        EXPECT_TRUE(win::WritePrinter(h, data.data(), static_cast<win::DWORD>(data.size()), &written));
        EXPECT_TRUE(win::EndPagePrinter(h));
        EXPECT_TRUE(win::EndDocPrinter(h));
    }
    win::ClosePrinter(h);
    return id;
}

std::vector<std::string> SpoolerTest::RecordedCalls() const {
    std::vector<std::string> lines;
    std::ifstream in(root.path() / "recording/calls.log");
    // A missing log leaves the stream failed, so getline stops at once and the result is empty.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void SpoolerTest::ConfigureRecorder(const std::string& config) const {
    // The directory is created first because an ofstream does not create directories.
    fs::create_directories(root.path() / "recording");
    // The temporary stream is flushed and closed at the end of the statement, replacing any
    // earlier config.
    std::ofstream(root.path() / "recording/config") << config;
}

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes out(size);
    // The same size and seed always give the same bytes, so a test can rebuild what a child sent
    // and compare it with what the printer received.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // Each output byte is bits 16–23 of the generator state.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop the line being parsed as a function declaration; a missing file
    // yields empty Bytes.
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

namespace {

constexpr char kChildVariable[] = "QZ_SPOOL_CHILD";

// Each argument is followed by 0x1f, the last one included, so Split recovers every argument:
// {"job","P","7"} becomes "job\x1fP\x1f7\x1f".
std::string Join(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += a + '\x1f';
    return out;
}

// Text is emitted only at a separator, so text after the last 0x1f is dropped and empty arguments
// survive; an argument that contains 0x1f would split in two.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == '\x1f') {
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return out;
}

win::HANDLE ChildOpen(const std::string& name) {
    win::HANDLE h = nullptr;
    std::u16string n = qz::Utf8ToUtf16(name);
    if (!win::OpenPrinterW(n.c_str(), &h, nullptr)) {
        std::printf("open-failed %u\n", win::GetLastError());
        // _Exit does not flush stdio, so the message is flushed first; exit code 3 marks a failed
        // open.
        std::fflush(stdout);
        std::_Exit(3);
    }
    return h;
}

// The child's actions; each prints its findings on stdout.
int RunChildMode(const std::vector<std::string>& args) {
    // Exit codes: 0 done, 2 unknown action, 3 open failed, 4 query or port open failed, 5
    // StartDocPort failed.
    const std::string& action = args.at(0);
    if (action == "read-printer") {
        win::HANDLE h = ChildOpen(args.at(1));
        win::PRINTER_INFO_2W info;
        if (!win::GetPrinterW(h, 2, &info)) return 4;
        // Bytes 78 and 79 are read little-endian (0x09, 0x00 gives 9), and -1 is used when the
        // devmode is 79 bytes or shorter.
        int paper = info.pDevMode.size() > 79 ? info.pDevMode[78] | info.pDevMode[79] << 8 : -1;
        // The output is port|driver|processor|datatype|devmode size|paper.
        std::printf("%s|%s|%s|%s|%zu|%d\n", qz::Utf16ToUtf8(info.pPortName).c_str(),
                    qz::Utf16ToUtf8(info.pDriverName).c_str(),
                    qz::Utf16ToUtf8(info.pPrintProcessor).c_str(),
                    qz::Utf16ToUtf8(info.pDatatype).c_str(), info.pDevMode.size(), paper);
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "get-data") {
        win::HANDLE h = ChildOpen(args.at(1));
        std::u16string name = qz::Utf8ToUtf16(args.at(2));
        std::uint8_t buffer[64] = {};
        win::DWORD type = 0;
        win::DWORD needed = 0;
        win::DWORD rc = win::GetPrinterDataW(h, name.c_str(), &type, buffer, sizeof buffer, &needed);
        // Only the return code, type and needed size are printed; the data in the 64-byte buffer
        // is not.
        std::printf("%u %u %u\n", rc, type, needed);
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "job") {
        win::HANDLE h = ChildOpen(args.at(1));
        win::JOB_INFO_2W job;
        if (win::GetJobW(h, static_cast<win::DWORD>(std::stoul(args.at(2))), 2, &job)) {
            std::printf("ok %u %s %s\n", job.Status, qz::Utf16ToUtf8(job.pDocument).c_str(),
                        qz::Utf16ToUtf8(job.pDatatype).c_str());
        } else {
            std::printf("fail %u\n", win::GetLastError());
        }
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "list") {
        win::HANDLE h = ChildOpen(args.at(1));
        std::vector<win::JOB_INFO_2W> jobs;
        if (!win::EnumJobsW(h, 0, 100, 2, &jobs)) return 4;
        for (const auto& j : jobs) std::printf("%u:%u\n", j.JobId, j.Status);
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "spool" || action == "print") {
        // Starts a document of 4096 bytes (or args[2], of Pattern(size));
        // "print" ends it (delivering), "spool" then waits to be killed.
        win::HANDLE h = ChildOpen(args.at(1));
        std::u16string doc = u"child doc";
        win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
        win::DWORD id = win::StartDocPrinterW(h, 1, &info);
        // The id is flushed before the write so the parent can read it while the child is still
        // blocked or paused.
        std::printf("id %u\n", id);
        std::fflush(stdout);
        // Pattern with the default seed 1 lets the parent rebuild the same bytes from the size.
        const std::size_t size = args.size() > 2 ? std::stoul(args.at(2)) : 4096;
        Bytes data = Pattern(size);
        win::DWORD written = 0;
        win::WritePrinter(h, data.data(), static_cast<win::DWORD>(size), &written);
        if (action == "spool") {
            // The child keeps the document open until a signal kills it.
            for (;;) pause();
        }
        win::EndDocPrinter(h);
        std::printf("done\n");
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "delete") {
        // Deletes job args[2]: "deleted", "deleted, not recorded" or "fail <error>".
        win::HANDLE h = ChildOpen(args.at(1));
        if (win::SetJobW(h, static_cast<win::DWORD>(std::stoul(args.at(2))), 0, nullptr, win::JOB_CONTROL_DELETE)) {
            std::printf("%s\n", qz::spooler::LastJobOutcome().recordError == 0 ? "deleted" : "deleted, not recorded");
        } else {
            std::printf("fail %u\n", win::GetLastError());
        }
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "resume" || action == "restart") {
        // Resumes (restarts) each job whose id arrives on a line of the
        // input, and answers "resumed" ("restarted") or "fail <error>" for it.
        const bool resume = action == "resume";
        win::HANDLE h = ChildOpen(args.at(1));
        // The loop ends when the parent closes the write end of the input pipe; the flush after
        // each answer lets the parent's ReadLine see it over the pipe.
        for (std::string line; std::getline(std::cin, line);) {
            win::DWORD id = static_cast<win::DWORD>(std::stoul(line));
            if (win::SetJobW(h, id, 0, nullptr, resume ? win::JOB_CONTROL_RESUME : win::JOB_CONTROL_RESTART)) {
                std::printf("%s\n", resume ? "resumed" : "restarted");
            } else {
                std::printf("fail %u\n", win::GetLastError());
            }
            std::fflush(stdout);
        }
        win::ClosePrinter(h);
        return 0;
    }
    if (action == "hold-port") {
        // Starts a document on the Local Port `args[1]` and keeps it open
        // until killed.
        win::MONITOR* local = qz::spooler::LocalPortMonitor();
        std::u16string port = qz::Utf8ToUtf16(args.at(1));
        win::HANDLE h = nullptr;
        if (!local->pfnOpenPort(port.data(), &h)) return 4;
        std::u16string doc = u"held";
        win::DOC_INFO_1W info{doc.data(), nullptr, nullptr};
        std::u16string printer = u"P";
        if (!local->pfnStartDocPort(h, printer.data(), 99, 1, reinterpret_cast<std::uint8_t*>(&info))) {
            return 5;
        }
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    return 2;
}

// Runs before main when the program was started as a child.
const int kChildMode = [] {
    const char* env = std::getenv(kChildVariable);
    if (env == nullptr) return 0;
    // In the parent the lambda returns 0 and nothing else happens.
    int code = RunChildMode(Split(env));
    std::fflush(stdout);
    // _Exit skips static destructors and atexit handlers, so gtest never runs in the child.
    std::_Exit(code);
}();

}  // namespace

pid_t StartChild(const std::vector<std::string>& args, int* outFd, int* inFd) {
    int fds[2];
    // With O_CLOEXEC, the exec'd child keeps only the descriptors dup2 placed on 0 and 1, so the
    // parent sees EOF once the child exits.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    int input[2] = {-1, -1};
    // If the input pipe fails, the output pipe is closed and -1 is returned.
    if (inFd != nullptr && pipe2(input, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    // Everything the child needs is made before the fork: only
    // async-signal-safe calls may follow it in a process with threads.
    std::string variable = std::string(kChildVariable) + "=" + Join(args);
    std::vector<char*> env;
    // The pointers refer to environ's strings and to `variable`, which outlive the execve.
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(variable.data());
    env.push_back(nullptr);
    char name[] = "spooler-child";
    char* argv[] = {name, nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        if (input[0] >= 0) dup2(input[0], 0);
        execve("/proc/self/exe", argv, env.data());
        // If execve fails, the child exits with 127, which RunChild reports.
        _exit(127);
    }
    // Closing the parent's copy of the write end lets a read on fds[0] return EOF when the child
    // ends.
    close(fds[1]);
    *outFd = fds[0];
    if (inFd != nullptr) {
        // The caller keeps the write end; closing *inFd ends the child's stdin.
        close(input[0]);
        *inFd = input[1];
    }
    return pid;
}

std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    // Reading one byte at a time consumes nothing past the newline, so later lines stay in the
    // pipe for the next call.
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') break;
        line.push_back(c);
    }
    return line;
}

ChildResult RunChild(const std::vector<std::string>& args) {
    int fd = -1;
    pid_t pid = StartChild(args, &fd);
    ChildResult result;
    char buffer[4096];
    // Output is drained to EOF before waitpid, so a child with large output cannot block on a full
    // pipe.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gets an exit code of -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Only one trailing newline is removed: "ok 0 doc RAW\n" becomes "ok 0 doc RAW", and inner
    // newlines stay.
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result;
}

}  // namespace spooltest
