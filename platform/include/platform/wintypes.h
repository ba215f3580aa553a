/* Windows record layouts that cross a module or file boundary.
 * Plain C: included by C11 and C++20 code alike. */
#ifndef QZ_PLATFORM_WINTYPES_H
#define QZ_PLATFORM_WINTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 40-byte device-independent bitmap header; bands arrive with one. */
typedef struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} BITMAPINFOHEADER;

#ifdef __cplusplus
}
#define QZ_STATIC_ASSERT static_assert
#else
#define QZ_STATIC_ASSERT _Static_assert
#endif

QZ_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

#endif
