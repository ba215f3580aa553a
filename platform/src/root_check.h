// Taking the machine root: the path resolved once, every folder and link on
// the way to it checked, the root and its directory map made.
//
// The walk goes from "/" one name at a time, as the kernel would, but looks
// at each entry before it goes through it:
//   - a folder it looks a name up in belongs to root or to the user, and no
//     one else may write it: group and others may when it is sticky (as
//     /tmp is; no one can then take or replace an entry of another's), and
//     group may when the group is the user's private group (their primary
//     group with no other member, as a user-private-group home is) and the
//     folder has no access list (whose users and groups may be others);
//   - a link belongs to root or to the user (no one else can change it in a
//     folder checked so), and is followed: the rest of the walk goes through
//     its target, which must be there;
//   - a missing folder of the path as given is made, 0700;
//   - the root itself belongs to the user and is tightened to 0700 (its
//     mode bits for group and others dropped).
// The folders of the directory map are walked from the root the same way,
// each tightened as the root is. What the walk took can then be used by
// its path: no one but root and the user can change what the path names.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace qz::root_check {

// Why a root is refused, in words: `subject` names the entry ("it", "the
// folder /srv on the way to it", "the link <root>/spool in it"), `problem`
// what is wrong with it ("belongs to ..."), `remedy` what the user can do.
struct Refusal {
    std::string subject;
    std::string problem;
    std::string remedy;
};

struct Taken {
    // The root with every link on the way resolved; when a folder could not
    // be made, the part resolved and the rest as given.
    std::filesystem::path root;
    // Every folder there (one that could not be made is left to the file
    // operations that need it, which then fail).
    bool complete = false;
    std::optional<Refusal> refusal;
};

// Walks to `root` (absolute, lexically normal), then to each of `map`
// (paths relative to the root, parents before their children).
Taken TakeRoot(const std::filesystem::path& root, std::span<const char* const> map);

}  // namespace qz::root_check
