// The message for a request's result code: the printer's own result codes,
// the library's codes, the head-serial check's code and the test-print
// sender's codes.
#include "maintenance/readers.h"
#include "maintenance/strings.h"

namespace maintenance {

int RequestErrorString(int code) {
    switch (code) {
    case 0:
        return 0;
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
    case 1001:
    case 1003:
    case 1005:
    case 1006:
    case 1011:
        return servicetool::IDS_ERR_COMMUNICATION;
    case 1002:
    case 1004:
    case 1007:
    case 1010:
        return servicetool::IDS_ERR_UNEXPECTED;
    case 1009:
        return servicetool::IDS_ERR_COMMUNICATION_RETRY;
    case -223:
        return servicetool::IDS_ERR_SERIAL;
    case -210:
        return servicetool::IDS_ERR_FIRMWARE_OUTDATED;
    default:
        return servicetool::IDS_ERR_INTERNAL;
    }
}

}  // namespace maintenance
