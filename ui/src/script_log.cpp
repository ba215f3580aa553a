/*
 * Writes each run's log lines to the file named by QZ_UI_SCRIPT_LOG, and ends the run when that
 * file fails. Each public call checks the variable, builds its text and passes it to Append.
 * Append takes the shared mutex, opens the file lazily through LogFile, then writes and flushes
 * it. A failed open or write goes through LogFailed to Exit. Exit prints to standard error and
 * quits with kScriptFailed without running destructors. EndScriptRun writes its message to the log
 * under the same mutex before exiting.
 */
#include "script_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "box_buttons.h"
#include "platform/text.h"

namespace ui::detail {

namespace {

// Serialises the lazy open inside LogFile and every write, so lines from different threads do not
// interleave.
std::mutex g_mutex;

[[noreturn]] void Exit(const std::string& message, const std::string& detail) {
    std::cerr << "ui: " << message << "; the run ends with exit status " << kScriptFailed << "\n" << detail << std::flush;
    std::cout.flush();
    // std::_Exit skips destructors and atexit handlers, so every C and C++ stream is flushed by
    // hand first.
    std::fflush(nullptr);
    std::_Exit(kScriptFailed);
}

// The log can take no more: said on standard error alone.
[[noreturn]] void LogFailed(const char* what, const char* path, int error) {
    Exit(std::string("cannot ") + what + " QZ_UI_SCRIPT_LOG '" + path + "': " + std::strerror(error), {});
}

const char* LogPath() {
    const char* path = std::getenv("QZ_UI_SCRIPT_LOG");
    // An empty value counts as unset, so QZ_UI_SCRIPT_LOG= turns the log off just as leaving it
    // out does.
    return path != nullptr && *path != '\0' ? path : nullptr;
}

// The log file, opened for appending on first use; null without the variable.
std::ofstream* LogFile() {
    // The lambda runs once and its result, null included, is kept; later changes to the variable
    // never open another file.
    static std::ofstream* const file = []() -> std::ofstream* {
        const char* path = LogPath();
        if (path == nullptr) {
            return nullptr;
        }
        // Cleared so that a failed open reports the stream's own cause; EIO is reported when
        // nothing set errno.
        errno = 0;
        // Static, so the stream outlives the lambda and the returned pointer stays valid.
        static std::ofstream out(path, std::ios::app);
        if (!out) {
            LogFailed("open", path, errno != 0 ? errno : EIO);
        }
        return &out;
    }();
    return file;
}

// Appends `text` and flushes it; false when it could not be written.
bool Write(std::ofstream& file, const std::string& text) {
    errno = 0;
    file << text << std::flush;
    return static_cast<bool>(file);
}

void Append(const std::string& text) {
    const std::lock_guard lock(g_mutex);
    // With no file this does nothing; the path is read again only to name it in the message.
    if (std::ofstream* file = LogFile(); file != nullptr && !Write(*file, text)) {
        LogFailed("write", LogPath(), errno != 0 ? errno : EIO);
    }
}

}  // namespace

// The text is split on '\n' and a trailing '\r' is dropped, so CRLF text gives one line per line.
// For example, "A\r\nB" with prefix ">" gives ">  text: A", ">        B", then the buttons line.
// Empty text gives only the buttons line.
std::string DescribeMessageBox(std::u16string_view text, UINT type, std::string_view prefix) {
    std::string out;
    std::istringstream lines(qz::Utf16ToUtf8(text));
    std::string label = "  text: ";
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out += std::string(prefix) + label + line + "\n";
        label = "        ";
    }
    out += std::string(prefix) + "  buttons: " + BoxButtonNames(type) + "\n";
    return out;
}

// Opening under the lock makes a bad path end the run here rather than at the first entry.
void OpenScriptLog() {
    const std::lock_guard lock(g_mutex);
    LogFile();
}

void LogMessageBox(std::u16string_view caption, std::u16string_view text, UINT type) {
    if (LogPath() != nullptr) {
        Append("message box '" + qz::Utf16ToUtf8(caption) + "'\n" + DescribeMessageBox(text, type, ""));
    }
}

void LogPage(int templateId, std::u16string_view caption) {
    if (LogPath() != nullptr) {
        Append("page " + std::to_string(templateId) + " '" + qz::Utf16ToUtf8(caption) + "'\n");
    }
}

void LogText(const std::string& line) {
    if (LogPath() != nullptr) {
        Append(line + "\n");
    }
}

void EndScriptRun(const std::string& message, const std::string& detail) {
    {
        // The inner scope releases the lock before Exit; Write's result is not checked.
        const std::lock_guard lock(g_mutex);
        if (std::ofstream* file = LogFile()) {
            // A log that fails now is said on standard error below alone.
            Write(*file, "ui: " + message + "\n");
        }
    }
    Exit(message, detail);
}

}  // namespace ui::detail
