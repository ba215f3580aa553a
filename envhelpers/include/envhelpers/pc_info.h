/* PC_INFO: the 58-byte record of the host computer, sent in the PC information
 * command of print files and carried in the image library's host record.
 * Plain C, packed, little-endian. */
#ifndef QZ_ENVHELPERS_PC_INFO_H
#define QZ_ENVHELPERS_PC_INFO_H

#include <stddef.h>
#include <stdint.h>

#include "platform/wintypes.h"

#pragma pack(push, 1)
typedef struct PC_INFO {
    uint8_t serverFlag;    /* product type AND 2: 2 on a server, 0 on a workstation */
    uint8_t osMajor;
    uint8_t osMinor;
    uint8_t reserved;      /* always 0 */
    char cpuName[48];      /* processor brand string, zero-padded */
    uint16_t totalPhysMb;  /* each: MB count cut to its low 16 bits */
    uint16_t availPhysMb;
    uint16_t availVirtMb;
} PC_INFO;
#pragma pack(pop)

QZ_STATIC_ASSERT(sizeof(PC_INFO) == 58, "PC_INFO is 58 bytes");
QZ_STATIC_ASSERT(offsetof(PC_INFO, serverFlag) == 0, "PC_INFO.serverFlag");
QZ_STATIC_ASSERT(offsetof(PC_INFO, osMajor) == 1, "PC_INFO.osMajor");
QZ_STATIC_ASSERT(offsetof(PC_INFO, osMinor) == 2, "PC_INFO.osMinor");
QZ_STATIC_ASSERT(offsetof(PC_INFO, reserved) == 3, "PC_INFO.reserved");
QZ_STATIC_ASSERT(offsetof(PC_INFO, cpuName) == 4, "PC_INFO.cpuName");
QZ_STATIC_ASSERT(offsetof(PC_INFO, totalPhysMb) == 52, "PC_INFO.totalPhysMb");
QZ_STATIC_ASSERT(offsetof(PC_INFO, availPhysMb) == 54, "PC_INFO.availPhysMb");
QZ_STATIC_ASSERT(offsetof(PC_INFO, availVirtMb) == 56, "PC_INFO.availVirtMb");

#endif
