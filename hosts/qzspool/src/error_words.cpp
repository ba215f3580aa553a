/*
 * Turns a system error code into words a qzspool user reads mid-sentence. The spooler's own codes
 * get fixed phrases in this program's terms, and any other code gets the system's message,
 * reshaped to follow a colon. Described then adds the number and any cause, and is what the
 * commands' error lines are built from.
 */
#include "error_words.h"

#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/winerror.h"

namespace qz::qzspool {

std::string ErrorWords(std::uint32_t code) {
    switch (code) {
        case win::ERROR_INVALID_PRINTER_NAME: return "no such printer";
        case win::ERROR_UNKNOWN_PORT: return "no such port";
        case win::ERROR_UNKNOWN_PRINTER_DRIVER: return "no such driver";
        case win::ERROR_UNKNOWN_PRINT_MONITOR: return "no such monitor";
        case win::ERROR_FILE_NOT_FOUND: return "no such file";
        case win::ERROR_PRINTER_ALREADY_EXISTS: return "a printer of that name exists already";
        case win::ERROR_ACCESS_DENIED: return "access denied";
        // The spool folder's and the registry's files alike; the cause noted
        // beside the code names which.
        case win::ERROR_REGISTRY_IO_FAILED: return "a file the system keeps could not be read or written";
        case win::ERROR_PROCESS_ABORTED: return "the program that was to send the job ended before it was done";
    }
    // The system's text is taken to start with "Error " when it has no message of its own for the
    // code. That case gives "", so 99999 shows as "failed (99999)" in a job's state.
    std::string text = Utf16ToUtf8(win::FormatSystemMessage(code));
    if (text.starts_with("Error ")) return {};
    if (!text.empty() && text.back() == '.') text.pop_back();
    // Only an ASCII capital is lowered, so "No such host is known." becomes "no such host is
    // known".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string Described(std::uint32_t code, const std::string& detail) {
    const std::string words = ErrorWords(code);
    // A code with no words still keeps its number: 5 gives "access denied (error 5)" and an
    // unknown code gives "failed (error N)".
    std::string text = (words.empty() ? "failed" : words) + " (error " + std::to_string(code) + ")";
    if (!detail.empty()) text += ": " + detail;
    return text;
}

}  // namespace qz::qzspool
