// The print-monitor interface: the tables and records that cross the module
// boundary between the spooler, a language monitor and a port monitor.
//
// A monitor library exports
//
//   extern "C" MONITOREX* InitializePrintMonitor(char16_t* registryRoot);
//
// which the spooler calls once per process with
// "SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor name>". A table
// with OpenPort makes a port monitor, one with OpenPortEx a language monitor.
// Every entry returns TRUE or FALSE with the thread's last error set on
// failure, except XcvDataPort, which returns the status as an error code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sync.h"

namespace win {

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20);
static_assert(offsetof(COMMTIMEOUTS, ReadTotalTimeoutConstant) == 8);
static_assert(offsetof(COMMTIMEOUTS, WriteTotalTimeoutConstant) == 16);

// Document information passed to StartDocPrinterW and StartDocPort.
struct DOC_INFO_1W {
    char16_t* pDocName;
    char16_t* pOutputFile;
    char16_t* pDatatype;
};
static_assert(sizeof(DOC_INFO_1W) == 24);
static_assert(offsetof(DOC_INFO_1W, pOutputFile) == 8);
static_assert(offsetof(DOC_INFO_1W, pDatatype) == 16);

struct DOC_INFO_2W {
    char16_t* pDocName;
    char16_t* pOutputFile;
    char16_t* pDatatype;
    DWORD dwMode;
    DWORD JobId;
};
static_assert(sizeof(DOC_INFO_2W) == 32);
static_assert(offsetof(DOC_INFO_2W, dwMode) == 24);
static_assert(offsetof(DOC_INFO_2W, JobId) == 28);

// A port as a monitor's EnumPorts lays it out at level 1 and 2; the strings
// lie in the same caller buffer, after the records.
struct PORT_INFO_1W_LAYOUT {
    char16_t* pName;
};
static_assert(sizeof(PORT_INFO_1W_LAYOUT) == 8);

struct PORT_INFO_2W_LAYOUT {
    char16_t* pPortName;
    char16_t* pMonitorName;
    char16_t* pDescription;
    DWORD fPortType;
    DWORD Reserved;
};
static_assert(sizeof(PORT_INFO_2W_LAYOUT) == 32);
static_assert(offsetof(PORT_INFO_2W_LAYOUT, fPortType) == 24);

inline constexpr DWORD PORT_TYPE_WRITE = 0x1;
inline constexpr DWORD PORT_TYPE_READ = 0x2;

// The device-id control code a port monitor's GetPrinterDataFromPort answers.
inline constexpr DWORD IOCTL_PAR_QUERY_DEVICE_ID = 0x16000C;

struct MONITOR {
    BOOL (*pfnEnumPorts)(char16_t* pName, DWORD level, std::uint8_t* pPorts, DWORD cbBuf,
                         DWORD* pcbNeeded, DWORD* pcReturned);
    BOOL (*pfnOpenPort)(char16_t* pName, HANDLE* pHandle);
    BOOL (*pfnOpenPortEx)(char16_t* pPortName, char16_t* pPrinterName, HANDLE* pHandle,
                          MONITOR* pMonitor);
    BOOL (*pfnStartDocPort)(HANDLE hPort, char16_t* pPrinterName, DWORD jobId, DWORD level,
                            std::uint8_t* pDocInfo);
    BOOL (*pfnWritePort)(HANDLE hPort, std::uint8_t* pBuffer, DWORD cbBuf, DWORD* pcbWritten);
    BOOL (*pfnReadPort)(HANDLE hPort, std::uint8_t* pBuffer, DWORD cbBuffer, DWORD* pcbRead);
    BOOL (*pfnEndDocPort)(HANDLE hPort);
    BOOL (*pfnClosePort)(HANDLE hPort);
    BOOL (*pfnAddPort)(char16_t* pName, void* hWnd, char16_t* pMonitorName);
    BOOL (*pfnAddPortEx)(char16_t* pName, DWORD level, std::uint8_t* lpBuffer,
                         char16_t* lpMonitorName);
    BOOL (*pfnConfigurePort)(char16_t* pName, void* hWnd, char16_t* pPortName);
    BOOL (*pfnDeletePort)(char16_t* pName, void* hWnd, char16_t* pPortName);
    BOOL (*pfnGetPrinterDataFromPort)(HANDLE hPort, DWORD controlId, char16_t* pValueName,
                                      char16_t* lpInBuffer, DWORD cbInBuffer,
                                      char16_t* lpOutBuffer, DWORD cbOutBuffer,
                                      DWORD* lpcbReturned);
    BOOL (*pfnSetPortTimeOuts)(HANDLE hPort, COMMTIMEOUTS* lpCTO, DWORD reserved);
    BOOL (*pfnXcvOpenPort)(const char16_t* pszObject, DWORD grantedAccess, HANDLE* phXcv);
    DWORD (*pfnXcvDataPort)(HANDLE hXcv, const char16_t* pszDataName, std::uint8_t* pInputData,
                            DWORD cbInputData, std::uint8_t* pOutputData, DWORD cbOutputData,
                            DWORD* pcbOutputNeeded);
    BOOL (*pfnXcvClosePort)(HANDLE hXcv);
};
static_assert(sizeof(MONITOR) == 136);
static_assert(offsetof(MONITOR, pfnOpenPortEx) == 16);
static_assert(offsetof(MONITOR, pfnWritePort) == 32);
static_assert(offsetof(MONITOR, pfnGetPrinterDataFromPort) == 96);
static_assert(offsetof(MONITOR, pfnSetPortTimeOuts) == 104);
static_assert(offsetof(MONITOR, pfnXcvClosePort) == 128);

struct MONITOREX {
    DWORD dwMonitorSize;  // sizeof(MONITOR)
    MONITOR Monitor;
};
static_assert(sizeof(MONITOREX) == 144);
static_assert(offsetof(MONITOREX, Monitor) == 8);

using InitializePrintMonitorFn = MONITOREX* (*)(char16_t* registryRoot);

// The standard TCP/IP port's configuration records, exchanged through
// XcvDataW "GetConfigInfo".
struct CONFIG_INFO_DATA_1 {
    std::uint8_t Reserved[128];
    DWORD dwVersion;
};
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);
static_assert(offsetof(CONFIG_INFO_DATA_1, dwVersion) == 128);

struct PORT_DATA_1 {
    char16_t sztPortName[64];
    DWORD dwVersion;
    DWORD dwProtocol;
    DWORD cbSize;
    DWORD dwReserved;
    char16_t sztHostAddress[49];
    char16_t sztSNMPCommunity[33];
    DWORD dwDoubleSpool;
    char16_t sztQueue[33];
    char16_t sztIPAddress[16];
    std::uint8_t Reserved[540];
    DWORD dwPortNumber;
    DWORD dwSNMPEnabled;
    DWORD dwSNMPDevIndex;
};
static_assert(sizeof(PORT_DATA_1) == 964);
static_assert(offsetof(PORT_DATA_1, dwVersion) == 128);
static_assert(offsetof(PORT_DATA_1, dwProtocol) == 132);
static_assert(offsetof(PORT_DATA_1, cbSize) == 136);
static_assert(offsetof(PORT_DATA_1, sztHostAddress) == 144);
static_assert(offsetof(PORT_DATA_1, dwDoubleSpool) == 308);
static_assert(offsetof(PORT_DATA_1, sztIPAddress) == 378);
static_assert(offsetof(PORT_DATA_1, dwPortNumber) == 952);

inline constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;

}  // namespace win
