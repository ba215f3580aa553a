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

// Whether `holds` holds for every entry of a list of the database
// (passwd or group): `open`, then `next` (a *_ent_r read into the buffer)
// until the end, then `close`. A list that cannot be read to its end fails.
// The list's cursor is the process's own; nothing else here walks it.
template <typename Entry, typename Next, typename Holds>
bool EveryEntry(int sizeName, void (*open)(), Next next, void (*close)(), Holds holds) {
    std::vector<char> buffer = LookUpBuffer(sizeName);
    bool every = true;
    open();
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        // On ERANGE the list gives the same entry again, into the larger
        // buffer.
        const int error = WithRoom(buffer, [&](char* room, std::size_t size) {
            return next(&entry, room, size, &found);
        });
        if (error == ENOENT || (error == 0 && found == nullptr)) break;
        if (error != 0 || !holds(entry)) {
            every = false;
            break;
        }
    }
    close();
    return every;
}

// Whether the group entry names no member but `name`.
bool NamesNoOneBut(const group& entry, const std::string& name) {
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (*member != name) return false;
    }
    return true;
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
    const std::optional<Group> first = GroupOf(gid);
    if (!first) return false;
    for (const std::string& member : first->members) {
        if (member != user->name) return false;
    }
    // The look-up gives the first entry of the group only: a user named in
    // another entry of the same number holds the group too. And another
    // user whose primary group it is appears in no group entry. Only the
    // lists of every group and every user show them.
    return EveryEntry<group>(_SC_GETGR_R_SIZE_MAX, ::setgrent, ::getgrent_r, ::endgrent,
                             [&](const group& entry) {
                                 return entry.gr_gid != gid || NamesNoOneBut(entry, user->name);
                             }) &&
           EveryEntry<passwd>(_SC_GETPW_R_SIZE_MAX, ::setpwent, ::getpwent_r, ::endpwent,
                              [&](const passwd& entry) { return entry.pw_gid != gid || entry.pw_uid == uid; });
}

}  // namespace qz::user_db
