// The message for a request's result code: the printer's own result codes,
// the library's codes, the head-serial check's code and the test-print
// sender's codes; and the message for a write the printer may have taken
// without answering.
#include "bidi/qzbidi.h"
#include "maintenance/readers.h"
#include "maintenance/strings.h"

namespace maintenance {

int RequestErrorString(int code) {
    switch (code) {
    case 1:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        return servicetool::IDS_ERR_PRINTER_BUSY;
    case 6:
        return servicetool::IDS_ERR_PRINTER_FAILED;
    case 7:
        return servicetool::IDS_ERR_SETTING_FAILED;
    case 12:
        return servicetool::IDS_IP_ADDRESS_REFUSED;
    case 13:
        return servicetool::IDS_IP_GATEWAY_REFUSED;
    case 19:
        return servicetool::IDS_ERR_CLOCK;
    case -223:
        return servicetool::IDS_ERR_SERIAL;
    case -210:
        return servicetool::IDS_ERR_FIRMWARE_OUTDATED;
    }
    switch (qzbidi_error_kind_of(code)) {
    case QZBIDI_KIND_NONE:
        return 0;
    case QZBIDI_KIND_CONNECTION:
        return servicetool::IDS_ERR_COMMUNICATION;
    case QZBIDI_KIND_HOST:
        return servicetool::IDS_ERR_UNEXPECTED;
    case QZBIDI_KIND_PORT_BUSY:
        return servicetool::IDS_ERR_COMMUNICATION_RETRY;
    // A request that could change the printer went unanswered, and no write
    // is known to name it (the sheet gives a known write its own message
    // before it comes here): the printer may or may not have taken it.
    case QZBIDI_KIND_UNANSWERED:
        return servicetool::IDS_ERR_COMMUNICATION;
    default:
        return servicetool::IDS_ERR_INTERNAL;
    }
}

bool CanReadBack(Setting setting) {
    switch (setting) {
    case Setting::IpMethod:
    case Setting::IpAddress:
    case Setting::HostName:
    case Setting::HeadVRating:
    case Setting::Alignment:
    case Setting::Circulation:
    case Setting::HumidSchedule:
    case Setting::HumidStop:
        return true;
    default:
        return false;
    }
}

int UnansweredWriteString(Setting setting) {
    // The clock has no read: sending it again is what puts it right, since
    // a time the printer takes late is behind. The alignment adds to what
    // the printer holds, so it is read before it is sent again.
    if (setting == Setting::Clock) return servicetool::IDS_NO_ANSWER_CLOCK;
    if (setting == Setting::Alignment) return servicetool::IDS_NO_ANSWER_ALIGNMENT;
    return CanReadBack(setting) ? servicetool::IDS_NO_ANSWER_READ_BACK : servicetool::IDS_NO_ANSWER_SETTING;
}

}  // namespace maintenance
