// A job's state in words, from its status bits: the last column of the job
// listings and the words after a job's status in the commands' answers.
#pragma once

#include <cstdint>
#include <string>

namespace qz::qzspool {

// Where a status was read: a job in a printer's queue, or the history
// record of a job that ended.
enum class JobPlace { kQueue, kHistory };

// The state of a job with status bits `status`: first what the job is, by
// the first bit that holds of
//   deleting   "being deleted" (queue), "deleted" (history)
//   error      "failed (10060: words)", `error` being the delivery's error
//              (0 when none is recorded: "failed")
//   spooling   "spooling"
//   printing   "printing"
//   printed    "printed"
//   paused     "held"
//   none       "queued": waiting to be sent, or for its port
// then, after a comma, what else holds: "every byte sent" for a job printing
// whose last byte went to the port, "the printer may hold it" for one that
// failed or was deleted after that (not confirmed printed), "held" for a
// paused job that is more than held (and not being deleted), "offline" for a
// job not failed nor deleted whose port reported its device offline.
std::string JobStateWords(std::uint32_t status, std::uint32_t error, JobPlace place);

}  // namespace qz::qzspool
