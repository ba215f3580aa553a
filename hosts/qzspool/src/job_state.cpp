#include "job_state.h"

#include "error_words.h"
#include "platform/spooler.h"

namespace qz::qzspool {

std::string JobStateWords(std::uint32_t status, std::uint32_t error, JobPlace place) {
    const auto has = [status](win::DWORD bit) { return (status & bit) != 0; };
    std::string words;
    if (has(win::JOB_STATUS_DELETING)) {
        words = place == JobPlace::kHistory ? "deleted" : "being deleted";
    } else if (has(win::JOB_STATUS_ERROR)) {
        words = "failed";
        if (error != 0) {
            const std::string cause = ErrorWords(error);
            words += " (" + std::to_string(error) + (cause.empty() ? "" : ": " + cause) + ")";
        }
    } else if (has(win::JOB_STATUS_SPOOLING)) {
        words = "spooling";
    } else if (has(win::JOB_STATUS_PRINTING)) {
        words = "printing";
    } else if (has(win::JOB_STATUS_PRINTED) || has(win::JOB_STATUS_COMPLETE)) {
        words = "printed";
    } else if (has(win::JOB_STATUS_PAUSED)) {
        words = "held";
    } else {
        words = "queued";
    }
    // Every byte went to the port: while printing it waits for the printer
    // to confirm; a job that failed or was deleted then was never confirmed
    // printed, and the printer may have taken it whole all the same.
    const bool sentWhole = has(win::JOB_STATUS_PRINTED) && !has(win::JOB_STATUS_COMPLETE);
    if (sentWhole && has(win::JOB_STATUS_PRINTING) && words == "printing") words += ", every byte sent";
    if (sentWhole && (has(win::JOB_STATUS_ERROR) || has(win::JOB_STATUS_DELETING))) {
        words += ", the printer may hold it";
    }
    // A job deleted is no longer held; a failed one's error says why its
    // port is offline.
    const bool deleting = has(win::JOB_STATUS_DELETING);
    if (has(win::JOB_STATUS_PAUSED) && !deleting && words != "held") words += ", held";
    if (has(win::JOB_STATUS_OFFLINE) && !deleting && !has(win::JOB_STATUS_ERROR)) words += ", offline";
    return words;
}

}  // namespace qz::qzspool
