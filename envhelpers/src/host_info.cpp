// The host computer's description: OS version, processor name, memory.
#include <cstddef>
#include <cstring>

#include "envhelpers/envhelpers.h"
#include "platform/sysinfo.h"

namespace {

constexpr std::uint32_t kMaxExtendedLeaf = 0x80000000u;
constexpr std::uint32_t kBrandFirstLeaf = 0x80000002u;
constexpr std::uint32_t kBrandLastLeaf = 0x80000004u;

void StoreLe32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

void StoreLe16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

namespace envhelpers {

void GetOsInfo(std::uint8_t out[4]) {
    // A zeroed record stays zeroed when the call fails, so a failure reads as
    // "no information" like a missing function.
    win::OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (const auto rtlGetVersion = win::LookupRtlGetVersion()) rtlGetVersion(&info);
    out[0] = static_cast<std::uint8_t>(info.wProductType & 2);
    out[1] = static_cast<std::uint8_t>(info.dwMajorVersion);
    out[2] = static_cast<std::uint8_t>(info.dwMinorVersion);
    out[3] = 0;
}

void GetCpuName(std::uint8_t out[48]) {
    if (qz::Cpuid(kMaxExtendedLeaf).eax >= kBrandLastLeaf) {
        // 16 bytes a leaf: EAX, EBX, ECX, EDX.
        for (std::uint32_t leaf = kBrandFirstLeaf; leaf <= kBrandLastLeaf; ++leaf) {
            const auto r = qz::Cpuid(leaf);
            std::uint8_t* p = out + 16 * (leaf - kBrandFirstLeaf);
            StoreLe32(p, r.eax);
            StoreLe32(p + 4, r.ebx);
            StoreLe32(p + 8, r.ecx);
            StoreLe32(p + 12, r.edx);
        }
        return;
    }
    // The vendor id: EBX, EDX, ECX.
    const auto r = qz::Cpuid(0);
    StoreLe32(out, r.ebx);
    StoreLe32(out + 4, r.edx);
    StoreLe32(out + 8, r.ecx);
}

void GetMemoryInfo(std::uint16_t out[3]) {
    win::MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    win::GlobalMemoryStatusEx(&status);  // on failure the zeroed figures stand
    // Bytes to MB, then the low 16 bits: 128 GiB is 131072 MB and reads 0.
    out[0] = static_cast<std::uint16_t>(status.ullTotalPhys >> 20);
    out[1] = static_cast<std::uint16_t>(status.ullAvailPhys >> 20);
    out[2] = static_cast<std::uint16_t>(status.ullAvailVirtual >> 20);
}

PC_INFO MakePcInfo() {
    PC_INFO info;
    std::memset(&info, 0, sizeof info);
    auto* bytes = reinterpret_cast<std::uint8_t*>(&info);
    GetOsInfo(bytes + offsetof(PC_INFO, serverFlag));
    GetCpuName(bytes + offsetof(PC_INFO, cpuName));
    std::uint16_t memory[3];
    GetMemoryInfo(memory);
    StoreLe16(bytes + offsetof(PC_INFO, totalPhysMb), memory[0]);
    StoreLe16(bytes + offsetof(PC_INFO, availPhysMb), memory[1]);
    StoreLe16(bytes + offsetof(PC_INFO, availVirtMb), memory[2]);
    return info;
}

}  // namespace envhelpers
