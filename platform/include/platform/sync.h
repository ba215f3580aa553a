// Named mutexes and events shared by every process of one machine root.
//
// Objects live in a table shared by all processes of the root
// ($QZ_ROOT/objects/table). An object exists while some process holds a
// handle to it (or a live thread owns it, for a mutex); a process that ends,
// killed or not, drops its handles. A mutex whose owner thread or process
// ended is handed to the next waiter as abandoned.
//
// Names: "Global\NAME" is one namespace per machine root; "Local\NAME" and a
// name without prefix belong to the session namespace, which is the user id,
// or $QZ_SESSION when set. Names compare exactly, with case. A null or empty
// name makes an unnamed object, private to the process.
//
// Every function sets the thread's last error (platform/winerror.h) as
// described; handles are per process and never inherited by a child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winerror.h"

namespace win {

using HANDLE = struct KernelHandle__*;
using BOOL = int;  // zero is false, anything else true
using DWORD = std::uint32_t;

// Accepted and ignored: objects get the default (owner-only) access.
struct SECURITY_ATTRIBUTES;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Longest object name, in UTF-16 units, namespace prefix included.
inline constexpr std::uint32_t MAX_OBJECT_NAME = 260;

// Creates the named mutex, or opens it when it exists.
//   new:       last error 0; owned by the calling thread when `initialOwner`
//   existing:  a handle to it, `initialOwner` ignored, ERROR_ALREADY_EXISTS
//   an event of that name: nullptr, ERROR_INVALID_HANDLE
//   table full: nullptr, ERROR_NOT_ENOUGH_MEMORY
//   name longer than MAX_OBJECT_NAME: nullptr, ERROR_INVALID_PARAMETER
HANDLE CreateMutexW(const SECURITY_ATTRIBUTES* attributes, BOOL initialOwner,
                    const char16_t* name);

// Creates the named event (manual- or auto-reset, signalled or not), or opens
// it when it exists, with the same results as CreateMutexW (the other
// arguments are ignored for an existing event).
HANDLE CreateEventW(const SECURITY_ATTRIBUTES* attributes, BOOL manualReset,
                    BOOL initialState, const char16_t* name);

// Opens an existing named object. Absent: nullptr, ERROR_FILE_NOT_FOUND; an
// object of the other kind: nullptr, ERROR_INVALID_HANDLE. `access` and
// `inherit` are accepted and ignored.
HANDLE OpenMutexW(DWORD access, BOOL inherit, const char16_t* name);
HANDLE OpenEventW(DWORD access, BOOL inherit, const char16_t* name);

// Access rights callers pass to the open functions.
inline constexpr DWORD SYNCHRONIZE = 0x00100000u;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;

// Releases one level of the calling thread's ownership (mutexes are
// recursive). Not the owner: FALSE, ERROR_NOT_OWNER.
BOOL ReleaseMutex(HANDLE mutex);

// Sets / resets an event. A manual-reset set releases every thread waiting at
// that moment, even when a reset follows at once; an auto-reset set releases
// one waiter, or stays set until one wait takes it.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits up to `milliseconds` (INFINITE: without limit; 0: polls) for the
// object: WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended; the
// caller now owns it), WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
// Time-outs are multiplied by the process's time scale (platform/clock.h).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Waits for any of `count` events: WAIT_OBJECT_0 + i for the lowest signalled
// one. `waitAll` TRUE, a mutex in the list, a count of 0 or above
// MAXIMUM_WAIT_OBJECTS: WAIT_FAILED, ERROR_INVALID_PARAMETER.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds);

// Closes a handle; the object goes with its last handle. A handle that is
// not open: FALSE, ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object);

}  // namespace win

namespace qz::sync {

// A named object of the current machine root as the table records it
// (qzsync list).
struct ObjectInfo {
    bool isMutex = false;
    std::u16string name;       // as created, "Global\" prefix included
    std::string sessionKey;    // empty for a global name, else the session
    std::uint32_t handles = 0; // open handles, all processes
    bool manualReset = false;  // event
    bool signalled = false;    // event
    std::uint32_t ownerPid = 0;  // mutex: 0 when not owned
    std::uint32_t ownerTid = 0;
};

// Every named object of the current root, after dropping the handles of
// processes that have ended. Unnamed objects are private and not listed.
// When the root's table cannot be opened the list is empty and `*error`
// (when given) holds why, the cause noted (platform/error_detail.h); else 0.
std::vector<ObjectInfo> ListObjects(std::uint32_t* error = nullptr);

}  // namespace qz::sync
