/* The communication library's C interface: an opaque printer handle, plain
 * records, heap texts the library allocates and frees, and an error record
 * the caller provides. Plain C: valid as C11 and C++20.
 *
 * Every request function takes the handle first and the error record last.
 * The record may be null; it is reset to {0, null} before the call works. A
 * null handle gives {1000, "printer"} and the failure value (null, 0 or
 * nothing). Each request opens and closes its own connection. */
#ifndef QZBIDI_QZBIDI_H
#define QZBIDI_QZBIDI_H

#include <stdbool.h>
#include <stddef.h>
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
    /* The answer did not come in time: the printer did not get the request
     * whole, or the request only reads (a status, a setting's value, the
     * printer information, a parameter block, a schedule, the firmware
     * versions, the log). Nothing was changed. */
    QZBIDI_ERROR_TIMEOUT = 1005,
    QZBIDI_ERROR_INVALID_RESPONSE = 1006,
    QZBIDI_ERROR_OUT_OF_MEMORY = 1007,
    QZBIDI_ERROR_SYSTEM = 1008,
    QZBIDI_ERROR_PORT_BUSY = 1009,
    QZBIDI_ERROR_IO = 1010,
    QZBIDI_ERROR_COMMUNICATION = 1011,
    /* A request that can change the printer (a setting, a schedule, the
     * clock, an adjustment or its reset, a firmware part) was handed to the
     * printer whole (or, over USB, may have reached it) and its answer did
     * not come in time: the printer may have carried it out, and may still
     * do so. Never given for a request that only reads. */
    QZBIDI_ERROR_NO_ANSWER = 1012,
    QZBIDI_ERROR_UNEXPECTED = -1
} qzbidi_error_code;

/* What a result code tells a program that reports it to its user. */
typedef enum qzbidi_error_kind {
    QZBIDI_KIND_NONE = 0,       /* QZBIDI_OK */
    QZBIDI_KIND_CONNECTION = 1, /* the printer was not found, reached or understood: INVALID_PRINTER_NAME,
                                   OFFLINE, TIMEOUT, INVALID_RESPONSE, COMMUNICATION */
    QZBIDI_KIND_PORT_BUSY = 2,  /* PORT_BUSY: another program holds the port; worth another try */
    QZBIDI_KIND_HOST = 3,       /* this computer refused: NOT_SUPPORTED, ACCESS_DENIED, OUT_OF_MEMORY, IO */
    QZBIDI_KIND_INTERNAL = 4,   /* INVALID_PARAMETER, SYSTEM, UNEXPECTED */
    QZBIDI_KIND_PRINTER = 5,    /* any other code: the printer's own result code */
    QZBIDI_KIND_UNANSWERED = 6  /* NO_ANSWER: the printer may have carried the request out; what it
                                   changes is to be read back once it answers again */
} qzbidi_error_kind;

/* The kind of a qzbidi_error_tag.code. */
qzbidi_error_kind qzbidi_error_kind_of(int32_t code);

/* The caller's error record. The library resets it at the start of every
 * call and fills it on failure. `message` points to a constant text of the
 * library that lives as long as the process (never freed by the caller), or
 * is null. */
typedef struct qzbidi_error_tag {
    int32_t code;
    const char* message;
} qzbidi_error_tag;

/* The printer a handle names (its queue); opaque. */
typedef struct qzbidi_printer_tag qzbidi_printer_tag;

/* IP address, subnet mask and default gateway, four octets each, the first
 * octet of the dotted form first; sent unchanged. */
typedef struct qzbidi_ip_settings_tag {
    uint8_t ip_address[4];
    uint8_t subnet_mask[4];
    uint8_t default_gateway[4];
} qzbidi_ip_settings_tag;

/* White-ink circulation: up to 8 times of day, mode 1 normal, 2 long. */
typedef struct qzbidi_circulation_entry_tag {
    uint8_t hour;   /* 0-23 */
    uint8_t minute; /* 0-59 */
    int32_t mode;   /* 1 normal, 2 long */
} qzbidi_circulation_entry_tag;

typedef struct qzbidi_circulation_schedule_tag {
    uint8_t count; /* entries used, 0-8; 0 cancels the schedule */
    qzbidi_circulation_entry_tag entries[8];
} qzbidi_circulation_schedule_tag;

/* Humidification: up to 8 entries of a weekday with a start and an end time;
 * 255 in an hour or minute means "not set", day 255 cancels. */
typedef struct qzbidi_humidification_entry_tag {
    int32_t day; /* 0-6, or 255 */
    uint8_t start_hour;
    uint8_t start_minute;
    uint8_t end_hour;
    uint8_t end_minute;
} qzbidi_humidification_entry_tag;

typedef struct qzbidi_humidification_schedule_tag {
    uint8_t count; /* entries used, 0-8; 0 cancels the schedule */
    qzbidi_humidification_entry_tag entries[8];
} qzbidi_humidification_schedule_tag;

/* One block of the printer's stored parameters. Callers read the first four
 * fields only; storage owns the data bytes. data may be null when length is
 * 0. Freed with qzbidi_free_parameter_block. */
typedef struct qzbidi_parameter_block_tag {
    int32_t value1;
    int32_t value2;
    size_t length;
    const unsigned char* data;
    void* storage;
} qzbidi_parameter_block_tag;

/* One firmware part of an update, owned by the caller with its data: part
 * id 1-8, flag 0, the version sent with it, size bytes (not 0) at data (not
 * null). */
typedef struct qzbidi_firmware_part_tag {
    int32_t part_id;
    uint8_t flag;
    int32_t version;
    uint32_t size;
    const uint8_t* data;
} qzbidi_firmware_part_tag;

/* Receives the log chunk by chunk, in order; false asks for no more. */
typedef bool (*qzbidi_log_callback)(void* context, const unsigned char* data, size_t length);

/* Handle and memory. Opening does no I/O: an unknown queue shows at the
 * first request (1001). The free functions accept null. */
qzbidi_printer_tag* qzbidi_open_printer(const char* printer_name, qzbidi_error_tag* error);
void qzbidi_close_printer(qzbidi_printer_tag* printer);
void qzbidi_free_string(char* text);
void qzbidi_free_parameter_block(qzbidi_parameter_block_tag* block);

/* Identity, network and clock. Texts are heap copies for qzbidi_free_string;
 * JSON texts are compact. */
char* qzbidi_get_printer_information(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
int qzbidi_get_ip_address_method(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_set_ip_address_method(qzbidi_printer_tag* printer, int method, qzbidi_error_tag* error);
void qzbidi_set_ip_settings(qzbidi_printer_tag* printer, const qzbidi_ip_settings_tag* settings,
                            qzbidi_error_tag* error);
char* qzbidi_get_host_name(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_set_host_name(qzbidi_printer_tag* printer, const char* host_name, qzbidi_error_tag* error);
void qzbidi_set_clock(qzbidi_printer_tag* printer, int64_t time, qzbidi_error_tag* error);

/* Schedules. */
void qzbidi_set_circulation_schedule(qzbidi_printer_tag* printer,
                                     const qzbidi_circulation_schedule_tag* schedule,
                                     qzbidi_error_tag* error);
char* qzbidi_get_circulation_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_set_humidification_schedule(qzbidi_printer_tag* printer,
                                        const qzbidi_humidification_schedule_tag* schedule,
                                        qzbidi_error_tag* error);
char* qzbidi_get_humidification_schedule(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_set_humidification_stop(qzbidi_printer_tag* printer, int option, qzbidi_error_tag* error);
int qzbidi_get_humidification_stop(qzbidi_printer_tag* printer, qzbidi_error_tag* error);

/* Log and parameter blocks. */
void qzbidi_fetch_log(qzbidi_printer_tag* printer, qzbidi_log_callback callback, void* context,
                      qzbidi_error_tag* error);
qzbidi_parameter_block_tag* qzbidi_get_parameter_block(qzbidi_printer_tag* printer, int block_id,
                                                       qzbidi_error_tag* error);

/* Heads. head_group (0 colour, 1 white, 2 FF), head_flag (0 head A, 1 head
 * B) and mode are cut to their low 8 bits; the int8_t values are sent as
 * their bytes. */
void qzbidi_set_head_serial_number(qzbidi_printer_tag* printer, int head_group, int head_flag,
                                   const char* serial, qzbidi_error_tag* error);
void qzbidi_set_head_v_rating(qzbidi_printer_tag* printer, int head_group, int head_flag, int rating,
                              qzbidi_error_tag* error);

/* Adjustments. */
void qzbidi_set_color_adjustment(qzbidi_printer_tag* printer, int head_group, int8_t value,
                                 int8_t second_value, qzbidi_error_tag* error);
void qzbidi_reset_color_adjustment(qzbidi_printer_tag* printer, int head_group, qzbidi_error_tag* error);
void qzbidi_set_white_color_alignment(qzbidi_printer_tag* printer, int mode, int8_t x, int8_t y,
                                      qzbidi_error_tag* error);
void qzbidi_reset_white_color_alignment(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error);
void qzbidi_set_white_ff_alignment(qzbidi_printer_tag* printer, int mode, int8_t x, int8_t y,
                                   qzbidi_error_tag* error);
void qzbidi_reset_white_ff_alignment(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error);
void qzbidi_set_firing_adjustment_color(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1,
                                        int8_t p2, int8_t p3, int8_t p4, qzbidi_error_tag* error);
void qzbidi_set_firing_adjustment_white(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1,
                                        int8_t p2, int8_t p3, int8_t p4, qzbidi_error_tag* error);
void qzbidi_set_firing_adjustment_ff(qzbidi_printer_tag* printer, int head_flag, int mode, int8_t p1,
                                     int8_t p2, int8_t p3, int8_t p4, qzbidi_error_tag* error);
void qzbidi_reset_firing_adjustment_color(qzbidi_printer_tag* printer, int head_flag, int mode,
                                          qzbidi_error_tag* error);
void qzbidi_reset_firing_adjustment_white(qzbidi_printer_tag* printer, int head_flag, int mode,
                                          qzbidi_error_tag* error);
void qzbidi_reset_firing_adjustment_ff(qzbidi_printer_tag* printer, int head_flag, int mode,
                                       qzbidi_error_tag* error);
/* The firing adjustment of any head group with its four values in the order
 * the printer takes them (request bytes 4-7), for every group alike. */
void qzbidi_set_firing_adjustment(qzbidi_printer_tag* printer, int head_group, int head_flag, int mode,
                                  int8_t first, int8_t second, int8_t third, int8_t fourth,
                                  qzbidi_error_tag* error);
void qzbidi_set_same_color_position_color(qzbidi_printer_tag* printer, int mode, int8_t x,
                                          qzbidi_error_tag* error);
void qzbidi_set_same_color_position_white(qzbidi_printer_tag* printer, int mode, int8_t x,
                                          qzbidi_error_tag* error);
void qzbidi_set_same_color_position_ff(qzbidi_printer_tag* printer, int mode, int8_t x,
                                       qzbidi_error_tag* error);
void qzbidi_reset_same_color_position_color(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error);
void qzbidi_reset_same_color_position_white(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error);
void qzbidi_reset_same_color_position_ff(qzbidi_printer_tag* printer, int mode, qzbidi_error_tag* error);
void qzbidi_set_platen_rolling(qzbidi_printer_tag* printer, int8_t rvs, int8_t fwd, qzbidi_error_tag* error);
void qzbidi_reset_platen_rolling(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_set_platen_rolling_final(qzbidi_printer_tag* printer, int8_t first, int8_t second, int8_t third,
                                     int8_t fourth, qzbidi_error_tag* error);

/* Firmware. get_printer_status is true when the printer's status word is
 * 0; a non-zero word becomes the record's code. update_firmware sends all
 * count parts in one request (count 0: the status item alone); a bad record,
 * or null parts with a count, is 1000 and nothing is sent.
 * get_firmware_versions returns the firmware versions document. */
bool qzbidi_get_printer_status(qzbidi_printer_tag* printer, qzbidi_error_tag* error);
void qzbidi_update_firmware(qzbidi_printer_tag* printer, const qzbidi_firmware_part_tag* parts, uint64_t count,
                            qzbidi_error_tag* error);
char* qzbidi_get_firmware_versions(qzbidi_printer_tag* printer, qzbidi_error_tag* error);

#ifdef __cplusplus
}
#endif

#endif
