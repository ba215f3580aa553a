// Registry calls over the hive files: the handle table, key paths and the
// 32-bit view, access rights.
#include "platform/registry.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hive.h"
#include "platform/root.h"
#include "platform/text.h"

namespace win {

namespace {

using qz::registry::Key;
using qz::registry::Value;
using KeyPath = std::vector<std::u16string>;

// What a handle stands for: a key of a hive file, and the rights it was
// opened with. The file is fixed when the handle opens, so a handle keeps to
// its machine root.
struct OpenKey {
    std::filesystem::path hiveFile;
    // Whether ApplyView may redirect paths below this key into the 32-bit view.
    bool localMachine = false;
    KeyPath path;  // below the root key, after the view's redirection
    // The samDesired the key was opened with; root handles get KEY_ALL_ACCESS. ReadKey and EditKey
    // check it against the right each call needs.
    std::uint32_t access = 0;
};

// Maps handle values to OpenKey records under one mutex. Get hands out a copy, so a handle removed
// meanwhile does not disturb a call already using it.
class HandleTable {
public:
    HKEY Add(OpenKey key) {
        std::lock_guard lock(mutex_);
        std::uintptr_t id;
        // Ids step by 4 from 0x100 and skip the values of the two predefined roots, so Resolve
        // never mistakes a table handle for a root.
        do {
            id = next_;
            next_ += 4;
        } while (id == reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER) ||
                 id == reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE));
        keys_.emplace(id, std::move(key));
        return reinterpret_cast<HKEY>(id);
    }

    bool Get(HKEY handle, OpenKey* out) const {
        std::lock_guard lock(mutex_);
        auto it = keys_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == keys_.end()) return false;
        *out = it->second;
        return true;
    }

    bool Remove(HKEY handle) {
        std::lock_guard lock(mutex_);
        return keys_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::uintptr_t next_ = 0x100;
    std::unordered_map<std::uintptr_t, OpenKey> keys_;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// HKLM and HKCU each live in their own hive file in the registry folder under the machine root.
std::filesystem::path HiveFile(bool localMachine) {
    return qz::MachineRoot() / "registry" / (localMachine ? "HKLM.hive" : "HKCU.hive");
}

bool Resolve(HKEY handle, OpenKey* out) {
    // The predefined roots need no table entry: each call builds one with an empty path and every
    // right.
    if (handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER) {
        const bool localMachine = handle == HKEY_LOCAL_MACHINE;
        *out = OpenKey{HiveFile(localMachine), localMachine, {}, KEY_ALL_ACCESS};
        return true;
    }
    return Handles().Get(handle, out);
}

// Appends the '\'-separated names of `subKey` to `path`. False on an empty
// component (a leading, doubled or trailing '\') or a control character.
bool AppendSubKey(std::u16string_view subKey, KeyPath* path) {
    // An empty subKey names the parent itself, so opening "" gives a new handle to the same key.
    if (subKey.empty()) return true;
    while (true) {
        // u"A\\B" gives {"A","B"}; u"A\\" fails on its empty last part.
        const std::size_t end = subKey.find(u'\\');
        const std::u16string_view part = subKey.substr(0, end);
        if (part.empty() || !qz::registry::IsValidName(part)) return false;
        path->emplace_back(part);
        if (end == std::u16string_view::npos) return true;
        subKey.remove_prefix(end + 1);
    }
}

// The 32-bit view keeps its own HKLM\SOFTWARE under SOFTWARE\WOW6432Node.
// A path already there stays, so a key opened in the 32-bit view opens its
// subkeys in the same place.
void ApplyView(bool localMachine, std::uint32_t samDesired, KeyPath* path) {
    // Only HKLM paths starting with SOFTWARE and asked for with KEY_WOW64_32KEY are redirected:
    // SOFTWARE\X becomes SOFTWARE\WOW6432Node\X.
    if (!localMachine || (samDesired & KEY_WOW64_32KEY) == 0 || path->empty() ||
        !qz::EqualsNoCase((*path)[0], u"SOFTWARE")) {
        return;
    }
    if (path->size() >= 2 && qz::EqualsNoCase((*path)[1], u"WOW6432Node")) return;
    path->insert(path->begin() + 1, u"WOW6432Node");
}

// The full path of `subKey` below an open key, in the requested view.
std::uint32_t ChildPath(const OpenKey& parent, std::u16string_view subKey,
                        std::uint32_t samDesired, KeyPath* path) {
    // Asking for both views at once is rejected before any path is built.
    if ((samDesired & KEY_WOW64_32KEY) != 0 && (samDesired & KEY_WOW64_64KEY) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    *path = parent.path;
    if (!AppendSubKey(subKey, path)) return ERROR_INVALID_PARAMETER;
    // ApplyView sees the whole path from the root, so opening "X" below a handle on HKLM\SOFTWARE
    // in the 32-bit view also lands under WOW6432Node.
    ApplyView(parent.localMachine, samDesired, path);
    return ERROR_SUCCESS;
}

// Follows each name with FindSubkey and gives nullptr at the first missing one; an empty path is
// the root.
Key* Walk(Key& root, const KeyPath& path) {
    Key* key = &root;
    for (const std::u16string& name : path) {
        key = key->FindSubkey(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

// Reports a value the way the registry calls do: with no buffer, only type and size; with too
// small a buffer, ERROR_MORE_DATA and the size needed; otherwise the bytes and their count. A
// 4-byte dword read into a 2-byte buffer sets *size to 4 and copies nothing.
std::uint32_t CopyOut(const Value& v, std::uint32_t* type, std::uint8_t* data,
                      std::uint32_t* size) {
    if (type != nullptr) *type = v.type;
    const auto count = static_cast<std::uint32_t>(v.data.size());
    if (data == nullptr) {
        if (size != nullptr) *size = count;
        return ERROR_SUCCESS;
    }
    if (*size < count) {
        *size = count;
        return ERROR_MORE_DATA;
    }
    if (count != 0) std::memcpy(data, v.data.data(), count);
    *size = count;
    return ERROR_SUCCESS;
}

// Resolves `handle`, checks `right`, reads its hive and finds its key.
// `visit` then sees the key.
template <typename Visit>
std::uint32_t ReadKey(HKEY handle, std::uint32_t right, Visit&& visit) {
    OpenKey open;
    if (!Resolve(handle, &open)) return ERROR_INVALID_HANDLE;
    // Every right bit asked for must be in the handle's access mask.
    if ((open.access & right) != right) return ERROR_ACCESS_DENIED;
    // Each call reads the hive afresh, so it sees what other processes wrote after the handle
    // opened.
    Key root;
    if (const std::uint32_t rc = qz::registry::ReadHiveFile(open.hiveFile, &root);
        rc != ERROR_SUCCESS) {
        return rc;
    }
    Key* key = Walk(root, open.path);
    if (key == nullptr) return ERROR_KEY_DELETED;  // removed from the file by hand
    return visit(*key);
}

// Like ReadKey, under the hive's write lock; `edit` sets `changed` when the
// hive must be written back.
template <typename Edit>
std::uint32_t EditKey(HKEY handle, std::uint32_t right, Edit&& edit) {
    OpenKey open;
    if (!Resolve(handle, &open)) return ERROR_INVALID_HANDLE;
    if ((open.access & right) != right) return ERROR_ACCESS_DENIED;
    // The walk runs inside the locked update, so the key found is the one written back;
    // ERROR_KEY_DELETED from the edit leaves the file as it is.
    return qz::registry::UpdateHiveFile(open.hiveFile, [&](Key& root, bool& changed) {
        Key* key = Walk(root, open.path);
        if (key == nullptr) return ERROR_KEY_DELETED;
        return edit(*key, changed);
    });
}

}  // namespace

std::uint32_t RegOpenKeyEx(HKEY key, std::u16string_view subKey, std::uint32_t /*options*/,
                           std::uint32_t samDesired, HKEY* result) {
    // Cleared before any failure can return, so callers never see an earlier handle.
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey parent;
    if (!Resolve(key, &parent)) return ERROR_INVALID_HANDLE;
    // The child keeps the parent's hive file and view flag; its rights are those asked for in
    // samDesired.
    OpenKey child{parent.hiveFile, parent.localMachine, {}, samDesired};
    if (const std::uint32_t rc = ChildPath(parent, subKey, samDesired, &child.path);
        rc != ERROR_SUCCESS) {
        return rc;
    }
    Key root;
    if (const std::uint32_t rc = qz::registry::ReadHiveFile(parent.hiveFile, &root);
        rc != ERROR_SUCCESS) {
        return rc;
    }
    // A parent gone from the file reads as ERROR_KEY_DELETED, telling a stale handle apart from an
    // absent subkey, which is ERROR_FILE_NOT_FOUND.
    if (Walk(root, parent.path) == nullptr) return ERROR_KEY_DELETED;
    if (Walk(root, child.path) == nullptr) return ERROR_FILE_NOT_FOUND;
    *result = Handles().Add(std::move(child));
    return ERROR_SUCCESS;
}

std::uint32_t RegCreateKeyEx(HKEY key, std::u16string_view subKey, std::uint32_t /*options*/,
                             std::uint32_t samDesired, HKEY* result,
                             std::uint32_t* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey parent;
    if (!Resolve(key, &parent)) return ERROR_INVALID_HANDLE;
    OpenKey child{parent.hiveFile, parent.localMachine, {}, samDesired};
    if (const std::uint32_t rc = ChildPath(parent, subKey, samDesired, &child.path);
        rc != ERROR_SUCCESS) {
        return rc;
    }
    // SubkeyOrAdd sets it for each name in turn; since an existing child returns early, it ends
    // true exactly when the last key was made.
    bool createdLast = false;
    const std::uint32_t rc =
        qz::registry::UpdateHiveFile(parent.hiveFile, [&](Key& root, bool& changed) {
            if (Walk(root, parent.path) == nullptr) return ERROR_KEY_DELETED;
            // An existing child is opened with neither the create right nor a rewrite; only making
            // a key needs KEY_CREATE_SUB_KEY on the parent.
            if (Walk(root, child.path) != nullptr) return ERROR_SUCCESS;
            if ((parent.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
            Key* at = &root;
            // Adds every missing key along the whole path from the root, including any between the
            // parent and the last name.
            for (const std::u16string& name : child.path) at = &at->SubkeyOrAdd(name, &createdLast);
            changed = true;
            return ERROR_SUCCESS;
        });
    if (rc != ERROR_SUCCESS) return rc;
    if (disposition != nullptr) {
        *disposition = createdLast ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *result = Handles().Add(std::move(child));
    return ERROR_SUCCESS;
}

std::uint32_t RegQueryValueEx(HKEY key, std::u16string_view name, std::uint32_t* type,
                              std::uint8_t* data, std::uint32_t* size) {
    // A buffer without a size is refused; a null data pointer asks only for type and size.
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_QUERY_VALUE, [&](Key& k) {
        const Value* v = k.FindValue(name);
        return v == nullptr ? ERROR_FILE_NOT_FOUND : CopyOut(*v, type, data, size);
    });
}

std::uint32_t RegSetValueEx(HKEY key, std::u16string_view name, std::uint32_t type,
                            const std::uint8_t* data, std::uint32_t size) {
    if ((data == nullptr && size != 0) || !qz::registry::IsValidName(name) ||
        size > qz::registry::kLongestValue) {
        return ERROR_INVALID_PARAMETER;
    }
    // data may be null only with size 0, and then the range is empty.
    std::vector<std::uint8_t> bytes(data, data + size);
    return EditKey(key, KEY_SET_VALUE, [&](Key& k, bool& changed) {
        const Value* old = k.FindValue(name);
        // Writing the same type and bytes again leaves the file untouched.
        changed = old == nullptr || old->type != type || old->data != bytes;
        if (changed) k.SetValue(name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
}

std::uint32_t RegEnumKeyEx(HKEY key, std::uint32_t index, std::u16string* name) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Key& k) {
        // Indexes follow the subkeys' case-insensitive order, read afresh on each call, so a key
        // added or removed between calls shifts the later indexes.
        if (index >= k.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        *name = k.subkeys[index].name;
        return ERROR_SUCCESS;
    });
}

std::uint32_t RegEnumValue(HKEY key, std::uint32_t index, std::u16string* name,
                           std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_QUERY_VALUE, [&](Key& k) {
        // Values are indexed in their creation order.
        if (index >= k.values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k.values[index];
        if (name != nullptr) *name = v.name;
        return CopyOut(v, type, data, size);
    });
}

std::uint32_t RegDeleteValue(HKEY key, std::u16string_view name) {
    return EditKey(key, KEY_SET_VALUE, [&](Key& k, bool& changed) {
        // DeleteValue's result is both the change flag and the answer: a missing name writes
        // nothing and gives ERROR_FILE_NOT_FOUND.
        changed = k.DeleteValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

std::uint32_t RegCloseKey(HKEY key) {
    // Closing a predefined root always succeeds; any other value must still be in the table.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace win
