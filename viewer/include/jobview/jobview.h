/* The print-file viewer library jobview.dll: one export, QZK8Lumo, that opens
 * the viewer dialog for one request and tells how the user left it.
 * Plain C; the request record crosses programs, so its layout is fixed. */
#ifndef QZ_JOBVIEW_JOBVIEW_H
#define QZ_JOBVIEW_JOBVIEW_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LUMO_MODE_VIEWER = 0,  /* show the file named on the process's command line */
    LUMO_MODE_PREVIEW = 1  /* show szPath and offer to save it */
};

enum {
    LUMO_REFUSED = -1,     /* unknown mode, or a preview file that cannot be shown */
    LUMO_RESULT_CLOSED = 2 /* IDCANCEL: closed, or a preview file failed to load */
};
/* Save in preview mode: ((ink configuration AND 0xE0) << 3) OR 1, so the low
 * byte is 1 and bits 8-10 carry bits 5-7 of the file's ink configuration. */
#define LUMO_RESULT_SAVE(inkConfiguration) ((int32_t)((((uint32_t)(inkConfiguration) & 0xE0u) << 3) | 1u))

#define LUMO_PATH_UNITS 260

/* 528 bytes, little-endian. The caller owns it; the viewer only reads it. */
typedef struct LUMO_REQUEST {
    int32_t nMode;                   /* LUMO_MODE_VIEWER or LUMO_MODE_PREVIEW */
    int32_t nFlag;                   /* the caller's; never touched here */
    char16_t szPath[LUMO_PATH_UNITS]; /* UTF-16, zero-terminated: the preview file */
} LUMO_REQUEST;

#ifdef __cplusplus
static_assert(sizeof(LUMO_REQUEST) == 528, "LUMO_REQUEST is 528 bytes");
static_assert(offsetof(LUMO_REQUEST, nMode) == 0, "LUMO_REQUEST.nMode");
static_assert(offsetof(LUMO_REQUEST, nFlag) == 4, "LUMO_REQUEST.nFlag");
static_assert(offsetof(LUMO_REQUEST, szPath) == 8, "LUMO_REQUEST.szPath");
#else
_Static_assert(sizeof(LUMO_REQUEST) == 528, "LUMO_REQUEST is 528 bytes");
_Static_assert(offsetof(LUMO_REQUEST, nMode) == 0, "LUMO_REQUEST.nMode");
_Static_assert(offsetof(LUMO_REQUEST, nFlag) == 4, "LUMO_REQUEST.nFlag");
_Static_assert(offsetof(LUMO_REQUEST, szPath) == 8, "LUMO_REQUEST.szPath");
#endif

/* Runs the viewer for one request on the calling thread and returns its end
 * code: LUMO_RESULT_SAVE(...), LUMO_RESULT_CLOSED or LUMO_REFUSED (also for a
 * null request, or when no dialog can be shown). Throws nothing. Callers bind
 * it at run time by name: typedef QZK8LumoFn. */
__attribute__((visibility("default"))) int32_t QZK8Lumo(const LUMO_REQUEST* request);
typedef int32_t (*QZK8LumoFn)(const LUMO_REQUEST* request);

#ifdef __cplusplus
}
#endif

#endif
