/* Compiled as C11: the library's C header stands on its own. */
#include "bidi/qzbidi.h"

/* These sizes fix the layout shared with C++ callers; changing any field type or entry count in
   the header breaks the C build here. */
_Static_assert(sizeof(((qzbidi_error_tag*)0)->code) == 4, "the code is 32-bit");
_Static_assert(sizeof(qzbidi_ip_settings_tag) == 12, "three times four octets");
_Static_assert(sizeof(qzbidi_circulation_entry_tag) == 8, "hour, minute, mode");
_Static_assert(sizeof(qzbidi_circulation_schedule_tag) == 68, "count and 8 entries");
_Static_assert(sizeof(qzbidi_humidification_entry_tag) == 8, "day and four times");
_Static_assert(sizeof(qzbidi_humidification_schedule_tag) == 68, "count and 8 entries");

int qzbidi_c_header_check(void);

int qzbidi_c_header_check(void) {
    qzbidi_error_tag error = {QZBIDI_ERROR_TIMEOUT, 0};
    qzbidi_error_code unexpected = QZBIDI_ERROR_UNEXPECTED;
    /* The sum ties this C code to both constants: error_test expects 1005 - 1, so a change to
       either value shows there. */
    return error.code + (int)unexpected;
}
