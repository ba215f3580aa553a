// What the user and group databases (passwd, group, through the system's
// name services) say of a user or a group.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::user_db {

struct User {
    std::string name;
    std::string home;
    gid_t group = 0;  // the primary group
};

struct Group {
    std::string name;
    std::vector<std::string> members;  // named in the group's entry
};

std::optional<User> UserOf(uid_t uid);
std::optional<Group> GroupOf(gid_t gid);

// "alice (uid 1000)"; "uid 1000" for a user the database lacks.
std::string UserWords(uid_t uid);
// "staff (gid 50)"; "gid 50" for a group the database lacks.
std::string GroupWords(gid_t gid);

// Whether `gid` is the private group of user `uid`: the user's primary
// group, with no other member, neither named in an entry of the group
// (there may be several of that number) nor having it as primary group. A
// group that cannot be looked up, or a list of users or groups that cannot
// be read to its end, is taken for a shared one. The lists are what the
// name services give out whole: a user or group entry that a service
// answers by look-up only (a directory that does not enumerate) is not
// seen.
bool IsPrivateGroup(uid_t uid, gid_t gid);

}  // namespace qz::user_db
