/*
 * Answers questions about the computer (the system version record, CPUID registers, memory
 * figures, the command line and the files behind the program and its modules) under Windows-style
 * names. Each of the first four questions comes from a source held in one process-wide table
 * guarded by a mutex. An installed source always wins. Otherwise CPUID and memory take the fixed
 * figures when QZ_FIXED_SYSINFO is 1, else the host's own readings. The version record falls back
 * to the default record and the command line to the host's. The Replace functions hand back the
 * previous source so that a caller can put it back afterwards.
 */
#include "platform/sysinfo.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/text.h"
#include "platform/winerror.h"
#include "procfs.h"

namespace qz {
namespace {

// The replaceable sources; an empty function means the host's own.
struct Sources {
    // Guards only the four source slots, and it is held just long enough to swap or copy one of
    // them.
    std::mutex mutex;
    OsVersionSource osVersion;
    CpuidSource cpuid;
    MemorySource memory;
    CommandLineSource commandLine;
};

// A function-local static is built on first use, so a source can be replaced even during other
// static initialisation.
Sources& TheSources() {
    static Sources sources;
    return sources;
}

// Swaps the new source into the slot under the lock and returns the one it displaced, which may be
// empty.
template <class F>
F Replace(F Sources::*slot, F next) {
    auto& sources = TheSources();
    std::lock_guard lock(sources.mutex);
    std::swap(sources.*slot, next);
    return next;
}

// A copy of the installed source, called outside the lock so a source may
// itself ask for system information.
template <class F>
F Installed(F Sources::*slot) {
    auto& sources = TheSources();
    std::lock_guard lock(sources.mutex);
    return sources.*slot;
}

// QZ_FIXED_SYSINFO=1 makes the host's own sources report one fixed
// computer, so that jobs made in separate processes can be compared byte for
// byte (the companion of QZ_FIXED_TIME): the default version record, the
// processor "QZ Test CPU" and 16384 MB of memory with 8192 MB free and
// 65535 MB of free address space. Installed sources still come first.
bool FixedSysinfo() {
    // Only the exact text "1" counts: "true" or "01" leave the host's sources in place. The
    // variable is read again on every call.
    const char* text = std::getenv("QZ_FIXED_SYSINFO");
    return text != nullptr && std::strcmp(text, "1") == 0;
}

CpuidRegs FixedCpuid(std::uint32_t leaf) {
    static constexpr char kVendor[] = "QZTestVendor";  // EBX, EDX, ECX
    static constexpr char kBrand[48] = "QZ Test CPU";
    CpuidRegs r;
    // Copies four brand or vendor bytes into one register word in host byte order.
    auto word = [](const char* p) {
        std::uint32_t w = 0;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (leaf == 0) {
        // Leaf 0 reports 1 as the highest basic leaf, and the twelve vendor bytes are packed four
        // per register.
        r.eax = 1;
        r.ebx = word(kVendor);
        r.edx = word(kVendor + 4);
        r.ecx = word(kVendor + 8);
    } else if (leaf == 0x80000000u) {
        r.eax = 0x80000004u;
    } else if (leaf >= 0x80000002u && leaf <= 0x80000004u) {
        // Each brand leaf holds 16 of the 48 bytes. For example, leaf 0x80000003 starts at kBrand
        // + 16. Any other leaf returns r as CpuidRegs constructs it.
        const char* p = kBrand + (leaf - 0x80000002u) * 16;
        r.eax = word(p);
        r.ebx = word(p + 4);
        r.ecx = word(p + 8);
        r.edx = word(p + 12);
    }
    return r;
}

win::MEMORYSTATUSEX FixedMemory() {
    constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
    win::MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    // A load of 50 matches 8192 MB free out of 16384 MB.
    m.dwMemoryLoad = 50;
    m.ullTotalPhys = 16384 * kMb;
    m.ullAvailPhys = 8192 * kMb;
    m.ullTotalPageFile = 16384 * kMb;
    m.ullAvailPageFile = 8192 * kMb;
    m.ullTotalVirtual = 65535 * kMb;
    m.ullAvailVirtual = 65535 * kMb;
    return m;
}

std::optional<win::OSVERSIONINFOEXW> CurrentOsVersion() {
    const auto source = Installed(&Sources::osVersion);
    // No fixed record applies here. A source that returns nullopt makes RtlGetVersion report
    // STATUS_NOT_IMPLEMENTED.
    return source ? source() : DefaultOsVersion();
}

#if !(defined(__x86_64__) || defined(__i386__))
// The stand-in brand string: the kernel's model name, else the machine name.
const std::string& HostBrand() {
    // Worked out once per process. The result is empty when neither /proc/cpuinfo nor uname
    // supplies a name.
    static const std::string brand = [] {
        auto name = procfs::CpuModelName(procfs::ReadFile("/proc/cpuinfo").value_or(""));
        utsname u{};
        if (name.empty() && uname(&u) == 0) name = u.machine;
        return name;
    }();
    return brand;
}
#endif

CpuidRegs HostCpuid(std::uint32_t leaf) {
#if defined(__x86_64__) || defined(__i386__)
    CpuidRegs r;
    // Sub-leaf 0 is always passed, so leaves that take a sub-leaf report their first one.
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
#else
    return procfs::BrandCpuid(HostBrand(), leaf);
#endif
}

std::optional<win::MEMORYSTATUSEX> HostMemory() {
    const auto meminfo = procfs::ReadFile("/proc/meminfo");
    // Without /proc/meminfo the memory query fails.
    if (!meminfo) return std::nullopt;
    rlimit limit{};
    const std::uint64_t addressSpace =
        getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
    return procfs::MemoryStatus(*meminfo, procfs::ReadFile("/proc/self/status").value_or(""),
                                addressSpace);
}

std::vector<std::u16string> HostCommandLine() {
    std::vector<std::u16string> args;
    for (const auto& arg :
         procfs::SplitNulTerminated(procfs::ReadFile("/proc/self/cmdline").value_or(""))) {
        args.push_back(Utf8ToUtf16(arg));
    }
    return args;
}

std::u16string AbsoluteName(const char* name) {
    std::error_code ec;
    const auto path = std::filesystem::absolute(name, ec);
    // Gives an empty name if the path cannot be made absolute. Otherwise "." and ".." parts are
    // removed lexically, without resolving links.
    return ec ? std::u16string{} : Utf8ToUtf16(path.lexically_normal().native());
}

}  // namespace

OsVersionSource ReplaceOsVersionSource(OsVersionSource source) {
    return Replace(&Sources::osVersion, std::move(source));
}

CpuidSource ReplaceCpuidSource(CpuidSource source) {
    return Replace(&Sources::cpuid, std::move(source));
}

MemorySource ReplaceMemorySource(MemorySource source) {
    return Replace(&Sources::memory, std::move(source));
}

CommandLineSource ReplaceCommandLineSource(CommandLineSource source) {
    return Replace(&Sources::commandLine, std::move(source));
}

win::OSVERSIONINFOEXW DefaultOsVersion() {
    win::OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = 10;
    v.dwMinorVersion = 0;
    v.dwBuildNumber = 19045;
    v.dwPlatformId = win::VER_PLATFORM_WIN32_NT;
    v.wProductType = win::VER_NT_WORKSTATION;
    return v;
}

CpuidRegs Cpuid(std::uint32_t leaf) {
    const auto source = Installed(&Sources::cpuid);
    if (source) return source(leaf);
    // The order is: an installed source, then the fixed figures, then the processor itself.
    return FixedSysinfo() ? FixedCpuid(leaf) : HostCpuid(leaf);
}

std::vector<std::u16string> CommandLineArguments() {
    const auto source = Installed(&Sources::commandLine);
    return source ? source() : HostCommandLine();
}

std::u16string ProgramFileName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Gives an empty name when /proc/self/exe cannot be read.
    return ec ? std::u16string{} : Utf8ToUtf16(exe.native());
}

std::u16string ModuleFileName(const void* address) {
    Dl_info info{};
    link_map* module = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 also return the loader's entry for the module holding the
    // address. If there is no such module, the name is empty.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
        module == nullptr) {
        return {};
    }
    // The program's own entry in the loader's list has an empty name.
    if (module->l_name == nullptr || module->l_name[0] == '\0') return ProgramFileName();
    return AbsoluteName(module->l_name);
}

}  // namespace qz

namespace win {

NTSTATUS RtlGetVersion(OSVERSIONINFOEXW* info) {
    // The caller must set the size field to this structure's size, as it would on Windows.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof *info) {
        return STATUS_INVALID_PARAMETER;
    }
    const auto record = qz::CurrentOsVersion();
    if (!record) return STATUS_NOT_IMPLEMENTED;
    const auto size = info->dwOSVersionInfoSize;
    *info = *record;
    // Restores the caller's size field, whatever the copied record held there.
    info->dwOSVersionInfoSize = size;
    return STATUS_SUCCESS;
}

RtlGetVersionFn LookupRtlGetVersion() {
    // Null when no version record is available, so callers act as if the function did not exist.
    return qz::CurrentOsVersion() ? &RtlGetVersion : nullptr;
}

bool GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
    if (status == nullptr || status->dwLength != sizeof *status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto source = qz::Installed(&qz::Sources::memory);
    // An installed source comes first, then the fixed figures, then /proc.
    const auto figures = source                ? source()
                         : qz::FixedSysinfo() ? std::optional<MEMORYSTATUSEX>(qz::FixedMemory())
                                              : qz::HostMemory();
    // Fails without setting a last error, unlike the size check above.
    if (!figures) return false;
    *status = *figures;
    status->dwLength = sizeof *status;
    return true;
}

}  // namespace win
