// GetAddrInfoW over the system resolver, with the process's host table in
// front of it.
#include <arpa/inet.h>

#include <cstring>
#include <type_traits>
#include <mutex>
#include <new>
#include <string>

#include "platform/net.h"
#include "platform/text.h"
#include "winsock_state.h"

namespace qz::net {

namespace {

// Guards gTable, because SetHostTable may replace it while TableAddresses reads it on another
// thread.
std::mutex gTableMutex;
std::vector<HostEntry> gTable;

// Ignores case only for ASCII A–Z; every other byte, UTF-8 sequences included, must match exactly.
// Example: "PRINTER.Test" matches "printer.test".
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Returns a copy of the first matching entry's addresses, made under the lock so the caller can
// use it after the lock is released. nullopt means the name is not listed, and the system resolver
// is asked. An entry with no addresses gives an empty vector, not nullopt, and so ends in
// WSANO_DATA.
std::optional<std::vector<std::string>> TableAddresses(std::string_view name) {
    std::lock_guard lock(gTableMutex);
    for (const HostEntry& entry : gTable)
        if (SameName(entry.name, name)) return entry.addresses;
    return std::nullopt;
}

}  // namespace

// Replaces the whole table at once; an empty vector sends every lookup to the system resolver.
void SetHostTable(std::vector<HostEntry> table) {
    std::lock_guard lock(gTableMutex);
    gTable = std::move(table);
}

}  // namespace qz::net

namespace win {

namespace {

// One list entry with its address; `info` first, so the entry is found
// again from the pointer callers hold.
struct Entry {
    ADDRINFOW info;
    sockaddr_storage address;
};
// Standard layout with `info` as the first member is what lets FreeAddrInfoW cast an ADDRINFOW
// pointer back to its Entry.
static_assert(std::is_standard_layout_v<Entry>);

// Unlisted codes, EAI_BADFLAGS included, become WSAEINVAL. EAI_SYSTEM reads errno, so this must
// run right after the failing getaddrinfo.
DWORD ErrorFromEai(int eai) {
    switch (eai) {
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_FAIL: return WSANO_RECOVERY;
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return WSANO_DATA;
        case EAI_FAMILY: return WSAEAFNOSUPPORT;
        case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
        case EAI_SERVICE: return 10109;  // WSATYPE_NOT_FOUND
        case EAI_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        case EAI_SYSTEM: return WsaErrorFromErrno(errno);
        default: return WSAEINVAL;
    }
}

// Family, length and address bytes are compared; socket type is not. For one address the system
// returns an entry per socket type, and these compare equal here.
bool SameAddress(const ADDRINFOW& a, const addrinfo& b) {
    return a.ai_family == b.ai_family && a.ai_addrlen == b.ai_addrlen &&
           std::memcmp(a.ai_addr, b.ai_addr, b.ai_addrlen) == 0;
}

// Builds a singly linked list through a tail pointer, so appends keep the system's order. The
// builder owns the list until Release, and the destructor frees what is left, so every early
// return from GetAddrInfoW discards partial results.
class ListBuilder {
public:
    ~ListBuilder() { FreeAddrInfoW(head_); }

    // Appends the system's entries; with `once`, an address already listed
    // is skipped and entries carry neither socket type nor protocol.
    bool Append(const addrinfo* list, bool once) {
        for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
            // An address longer than the Entry's storage is skipped rather than copied.
            if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
            if (once && Listed(*ai)) continue;
            // Entries appended before a failed allocation stay linked, and the destructor frees
            // them.
            auto* entry = new (std::nothrow) Entry{};
            if (!entry) return false;
            std::memcpy(&entry->address, ai->ai_addr, ai->ai_addrlen);
            ADDRINFOW& info = entry->info;
            info.ai_flags = ai->ai_flags;
            info.ai_family = ai->ai_family;
            // With `once`, the one kept entry stands for every socket type, so type and protocol
            // are zero.
            info.ai_socktype = once ? 0 : ai->ai_socktype;
            info.ai_protocol = once ? 0 : ai->ai_protocol;
            info.ai_addrlen = ai->ai_addrlen;
            info.ai_addr = reinterpret_cast<sockaddr*>(&entry->address);
            if (ai->ai_canonname) {
                std::u16string name = qz::Utf8ToUtf16(ai->ai_canonname);
                // Allocated with new[] to match the delete[] in FreeAddrInfoW.
                info.ai_canonname = new (std::nothrow) char16_t[name.size() + 1];
                if (!info.ai_canonname) {
                    delete entry;
                    return false;
                }
                std::memcpy(info.ai_canonname, name.c_str(), (name.size() + 1) * sizeof(char16_t));
            }
            *tail_ = &info;
            // An entry is linked only once fully built, so a failure above never leaves a
            // half-filled entry in the list.
            tail_ = &info.ai_next;
        }
        return true;
    }

    bool empty() const { return head_ == nullptr; }
    // Hands the list to the caller and resets the builder to empty, so the destructor frees
    // nothing; the caller frees the list with FreeAddrInfoW.
    ADDRINFOW* Release() {
        ADDRINFOW* head = head_;
        head_ = nullptr;
        tail_ = &head_;
        return head;
    }

private:
    // A linear scan per appended entry.
    bool Listed(const addrinfo& ai) const {
        for (const ADDRINFOW* p = head_; p; p = p->ai_next)
            if (SameAddress(*p, ai)) return true;
        return false;
    }

    ADDRINFOW* head_ = nullptr;
    ADDRINFOW** tail_ = &head_;
};

// Follows the Winsock convention: the error is both returned and left for WSAGetLastError.
int Fail(DWORD error) {
    SetLastError(error);
    return static_cast<int>(error);
}

}  // namespace

// Tries the host table first, then the system resolver. Each result is copied into Entry nodes
// with UTF-16 canonical names, and the list is returned only if it is non-empty.
int GetAddrInfoW(const char16_t* node, const char16_t* service, const ADDRINFOW* hints,
                 ADDRINFOW** result) {
    if (!result) return Fail(WSAEINVAL);
    *result = nullptr;
    if (!qz::net::WinsockStarted()) return Fail(WSANOTINITIALISED);
    // Missing both node and service is WSAHOST_NOT_FOUND, not WSAEINVAL.
    if ((!node || !*node) && (!service || !*service)) return Fail(WSAHOST_NOT_FOUND);

    // Only flags, family, socket type and protocol are passed on; the other hint fields stay zero.
    addrinfo systemHints{};
    if (hints) {
        systemHints.ai_flags = hints->ai_flags;
        systemHints.ai_family = hints->ai_family;
        systemHints.ai_socktype = hints->ai_socktype;
        systemHints.ai_protocol = hints->ai_protocol;
    }
    // With no socket type and no protocol asked for, each address is listed once, not once per
    // socket type.
    const bool once = systemHints.ai_socktype == 0 && systemHints.ai_protocol == 0;
    const std::string host = node && *node ? qz::Utf16ToUtf8(node) : std::string();
    const std::string port = service && *service ? qz::Utf16ToUtf8(service) : std::string();
    // Empty strings become null, so an empty service such as u"" acts like no service at all.
    const char* hostArg = host.empty() ? nullptr : host.c_str();
    const char* portArg = port.empty() ? nullptr : port.c_str();

    ListBuilder list;
    if (auto addresses = hostArg ? qz::net::TableAddresses(host) : std::nullopt) {
        addrinfo numericHints = systemHints;
        // AI_NUMERICHOST keeps a table address from being looked up again; AI_CANONNAME is
        // dropped, so table results carry no canonical name.
        numericHints.ai_flags = (numericHints.ai_flags & ~AI_CANONNAME) | AI_NUMERICHOST;
        for (const std::string& address : *addresses) {
            addrinfo* found = nullptr;
            int eai = ::getaddrinfo(address.c_str(), portArg, &numericHints, &found);
            // These errors concern the request itself and would repeat for every address, so they
            // fail the call. Any other failure, such as a family other than the one asked for,
            // skips only that address.
            if (eai == EAI_SERVICE || eai == EAI_SOCKTYPE || eai == EAI_BADFLAGS) return Fail(ErrorFromEai(eai));
            if (eai != 0) continue;  // another family than asked for
            bool ok = list.Append(found, once);
            ::freeaddrinfo(found);
            if (!ok) return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        // Every table address being skipped, for example only "::1" when AF_INET is asked for,
        // reports WSANO_DATA.
        if (list.empty()) return Fail(WSANO_DATA);
    } else {
        addrinfo* found = nullptr;
        int eai = ::getaddrinfo(hostArg, portArg, &systemHints, &found);
        if (eai != 0) return Fail(ErrorFromEai(eai));
        bool ok = list.Append(found, once);
        ::freeaddrinfo(found);
        if (!ok) return Fail(ERROR_NOT_ENOUGH_MEMORY);
        // Reached when every system entry was skipped as too long.
        if (list.empty()) return Fail(WSANO_DATA);
    }
    *result = list.Release();
    // Success clears the last error.
    SetLastError(0);
    return 0;
}

// Accepts null. Only lists built by GetAddrInfoW may be passed, since each node is freed as the
// Entry that holds it.
void FreeAddrInfoW(ADDRINFOW* list) {
    while (list) {
        ADDRINFOW* next = list->ai_next;
        delete[] list->ai_canonname;
        delete reinterpret_cast<Entry*>(list);
        list = next;
    }
}

}  // namespace win
