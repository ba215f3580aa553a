// Users and groups from the system's name services.
#include "user_db.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qz::user_db {
namespace {

// A buffer for the reentrant look-ups, of the size the system suggests.
std::vector<char> LookUpBuffer(int sizeName) {
    const long size = ::sysconf(sizeName);
    return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

// An entry larger than this is not looked up further.
constexpr std::size_t kLargestBuffer = std::size_t{1} << 20;

// Calls `look` (a *_r look-up into the buffer) until the buffer holds the
// entry: ERANGE asks for a larger one. The look-up's result.
template <typename LookUp>
int WithRoom(std::vector<char>& buffer, LookUp look) {
    for (;;) {
        const int error = look(buffer.data(), buffer.size());
        if (error != ERANGE || buffer.size() >= kLargestBuffer) return error;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::optional<User> UserOf(uid_t uid) {
    std::vector<char> buffer = LookUpBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd entry{};
    passwd* found = nullptr;
    const int error = WithRoom(buffer, [&](char* room, std::size_t size) {
        return ::getpwuid_r(uid, &entry, room, size, &found);
    });
    if (error != 0 || found == nullptr) return std::nullopt;
    return User{entry.pw_name != nullptr ? entry.pw_name : "", entry.pw_dir != nullptr ? entry.pw_dir : "",
                entry.pw_gid};
}

std::optional<Group> GroupOf(gid_t gid) {
    std::vector<char> buffer = LookUpBuffer(_SC_GETGR_R_SIZE_MAX);
    group entry{};
    group* found = nullptr;
    const int error = WithRoom(buffer, [&](char* room, std::size_t size) {
        return ::getgrgid_r(gid, &entry, room, size, &found);
    });
    if (error != 0 || found == nullptr) return std::nullopt;
    Group g{entry.gr_name != nullptr ? entry.gr_name : "", {}};
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        g.members.emplace_back(*member);
    }
    return g;
}

std::string UserWords(uid_t uid) {
    const std::string number = "uid " + std::to_string(uid);
    const std::optional<User> user = UserOf(uid);
    return user && !user->name.empty() ? user->name + " (" + number + ")" : number;
}

std::string GroupWords(gid_t gid) {
    const std::string number = "gid " + std::to_string(gid);
    const std::optional<Group> group = GroupOf(gid);
    return group && !group->name.empty() ? group->name + " (" + number + ")" : number;
}

bool IsPrivateGroup(uid_t uid, gid_t gid) {
    const std::optional<User> user = UserOf(uid);
    if (!user || user->group != gid) return false;
    const std::optional<Group> group = GroupOf(gid);
    if (!group) return false;
    for (const std::string& member : group->members) {
        if (member != user->name) return false;
    }
    // Another user whose primary group it is appears in no group entry:
    // only the list of every user shows one. The list's cursor is the
    // process's own; nothing else here walks it.
    std::vector<char> buffer = LookUpBuffer(_SC_GETPW_R_SIZE_MAX);
    bool alone = true;
    ::setpwent();
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        // On ERANGE the list gives the same entry again, into the larger
        // buffer.
        const int error = WithRoom(buffer, [&](char* room, std::size_t size) {
            return ::getpwent_r(&entry, room, size, &found);
        });
        if (error == ENOENT || (error == 0 && found == nullptr)) break;
        if (error != 0 || (entry.pw_gid == gid && entry.pw_uid != uid)) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

}  // namespace qz::user_db
