// How a page reads from the printer before it goes on.
//
// What a page reads (a schedule, the stop option, the network settings, the
// V-ratings, the alignment, the printer information) is what its next step
// shows as the printer's, sends back whole or builds on. A read that fails is
// therefore never taken as a value, whatever the failure (no answer, the
// port busy, the request not delivered, a refusal, an answer that cannot be
// read): its box says so with the code, and the page stays where it is. The
// user reads again (Next, or Back and Next) once the printer answers. The
// facade's readers keep what they read only on success, so what it holds is
// always the last read that succeeded.
#pragma once

namespace servicetool {

class PageContext;

// `code` is the result of one of the facade's readers. True when the read
// succeeded; otherwise its box and false, and the page stays (-1).
[[nodiscard]] bool ReadOrStay(const PageContext& context, int code);

}  // namespace servicetool
