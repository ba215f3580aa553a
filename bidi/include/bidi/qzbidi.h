/* The communication library's C interface: the error codes a caller can
 * receive and the caller's error record. Plain C: valid as C11 and C++20. */
#ifndef QZBIDI_QZBIDI_H
#define QZBIDI_QZBIDI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The values of qzbidi_error_tag.code. Any other non-zero value is the
 * printer's own result code (the status word of its answer), unchanged. */
typedef enum qzbidi_error_code {
    QZBIDI_OK = 0,
    QZBIDI_ERROR_INVALID_PARAMETER = 1000,
    QZBIDI_ERROR_INVALID_PRINTER_NAME = 1001,
    QZBIDI_ERROR_NOT_SUPPORTED = 1002,
    QZBIDI_ERROR_OFFLINE = 1003,
    QZBIDI_ERROR_ACCESS_DENIED = 1004,
    QZBIDI_ERROR_TIMEOUT = 1005,
    QZBIDI_ERROR_INVALID_RESPONSE = 1006,
    QZBIDI_ERROR_OUT_OF_MEMORY = 1007,
    QZBIDI_ERROR_SYSTEM = 1008,
    QZBIDI_ERROR_PORT_BUSY = 1009,
    QZBIDI_ERROR_IO = 1010,
    QZBIDI_ERROR_COMMUNICATION = 1011,
    QZBIDI_ERROR_UNEXPECTED = -1
} qzbidi_error_code;

/* The caller's error record. The library resets it at the start of every
 * call and fills it on failure. `message` points to a constant text of the
 * library that lives as long as the process (never freed by the caller), or
 * is null. */
typedef struct qzbidi_error_tag {
    int32_t code;
    const char* message;
} qzbidi_error_tag;

#ifdef __cplusplus
}
#endif

#endif
