// The kinds of the C interface's result codes, for programs that choose a
// message by them.
#include "bidi/qzbidi.h"

// Maps a C interface result code to its kind: OK is none, and the listed connection, busy-port,
// unanswered, host and internal codes each get their kind. Every code not listed falls to the
// printer kind, including a non-zero status word thrown as a code, so a new library code lands
// there unless a case is added.
extern "C" qzbidi_error_kind qzbidi_error_kind_of(int32_t code) {
    switch (code) {
    case QZBIDI_OK:
        return QZBIDI_KIND_NONE;
    case QZBIDI_ERROR_INVALID_PRINTER_NAME:
    case QZBIDI_ERROR_OFFLINE:
    case QZBIDI_ERROR_TIMEOUT:
    case QZBIDI_ERROR_INVALID_RESPONSE:
    case QZBIDI_ERROR_COMMUNICATION:
        return QZBIDI_KIND_CONNECTION;
    case QZBIDI_ERROR_PORT_BUSY:
        return QZBIDI_KIND_PORT_BUSY;
    case QZBIDI_ERROR_NO_ANSWER:
        return QZBIDI_KIND_UNANSWERED;
    case QZBIDI_ERROR_NOT_SUPPORTED:
    case QZBIDI_ERROR_ACCESS_DENIED:
    case QZBIDI_ERROR_OUT_OF_MEMORY:
    case QZBIDI_ERROR_IO:
        return QZBIDI_KIND_HOST;
    case QZBIDI_ERROR_INVALID_PARAMETER:
    case QZBIDI_ERROR_SYSTEM:
    case QZBIDI_ERROR_UNEXPECTED:
        return QZBIDI_KIND_INTERNAL;
    default:
        return QZBIDI_KIND_PRINTER;
    }
}
