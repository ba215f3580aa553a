// Taking the machine root: the walk to it, what each entry on the way must
// be, and the words for one that is not.
#include "root_check.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "user_db.h"

namespace fs = std::filesystem;

namespace qz::root_check {
namespace {

// Links one walk follows before it gives up, as the kernel's lookup does.
constexpr int kMostLinks = 40;

constexpr mode_t kGroupAndOthers = 077;

constexpr char kModeRemedy[] =
    "the root and every folder and link on the way to it must be the user's own or root's, and closed to "
    "writing by others: set QZ_ROOT to such a folder, or change the owner or mode of this one";
constexpr char kDanglingRemedy[] = "make what the link points to, or set QZ_ROOT to another folder";
constexpr char kNotFolderRemedy[] = "set QZ_ROOT to a folder";

// A name still to walk through, and where it comes from: the path as given,
// or the target of a link (which must then be there).
struct Name {
    std::string text;
    std::string link;    // the link's own path; empty for a name as given
    std::string target;  // the link's target as it reads
};

// The names of `path` in order, without empty ones and ".".
std::deque<Name> NamesOf(const std::string& path, const std::string& link = {}) {
    std::deque<Name> names;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        std::string text = path.substr(from, end - from);
        if (!text.empty() && text != ".") names.push_back({std::move(text), link, link.empty() ? "" : path});
        from = end + 1;
    }
    return names;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool IsUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder == "/" || path[folder.size()] == '/');
}

std::string ModeWords(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("(mode ") + mode + ")";
}

// One walk, to the root (`root` empty) or to a folder of its map; it ends
// at the first entry that is refused.
class Walk {
public:
    Walk(std::string givenRoot, std::string root, std::string goal)
        : givenRoot_(std::move(givenRoot)), root_(std::move(root)), goal_(std::move(goal)) {}

    // Walks `names` from `at`, a folder already checked ("/" is checked
    // here). The folder reached, or where making one stopped.
    Taken From(std::string at, std::deque<Name> names) {
        Taken taken;
        if (at == "/" && !EnterFolder("/", names.empty())) return Refused();
        int links = 0;
        while (!names.empty()) {
            Name name = std::move(names.front());
            names.pop_front();
            if (name.text == "..") {
                at = ParentOf(at);
                continue;
            }
            const std::string path = Join(at, name.text);
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) {
                if (errno != ENOENT) return Refuse(EntrySubject(path), LookFailure(), kModeRemedy);
                if (!name.link.empty()) {
                    return Refuse(LinkSubject(name.link), Dangling(name.link, name.target), kDanglingRemedy);
                }
                if (!Make(path)) {
                    // Left to the file operations, which fail on it. No one
                    // else can make it meanwhile: the folder it would be
                    // made in is checked.
                    std::string rest = path;
                    for (const Name& after : names) rest = Join(rest, after.text);
                    taken.root = rest;
                    return taken;
                }
                if (::lstat(path.c_str(), &st) != 0) return Refuse(EntrySubject(path), LookFailure(), kModeRemedy);
            }
            if (S_ISLNK(st.st_mode)) {
                if (!Owned(st)) return Refuse(LinkSubject(path), NotOwned(st, path), kModeRemedy);
                std::string target;
                if (++links > kMostLinks) errno = ELOOP;
                if (links > kMostLinks || !ReadLink(path, target)) {
                    return Refuse(LinkSubject(path), std::string("cannot be followed: ") + std::strerror(errno),
                                  kModeRemedy);
                }
                std::deque<Name> through = NamesOf(target, path);
                names.insert(names.begin(), through.begin(), through.end());
                if (target.starts_with('/')) {
                    at = "/";
                    if (!EnterFolder(at, names.empty())) return Refused();
                }
                continue;
            }
            if (!S_ISDIR(st.st_mode)) return Refuse(EntrySubject(path), "is not a folder", kNotFolderRemedy);
            at = path;
            if (!EnterFolder(at, names.empty(), &st)) return Refused();
        }
        // The goal, reached: the user's own, closed to others.
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0) return Refuse(GoalSubject(at), LookFailure(), kModeRemedy);
        if (st.st_uid != me_) return Refuse(GoalSubject(at), NotOwned(st, at), kModeRemedy);
        if (!Tighten(at, st, GoalSubject(at))) return Refused();
        taken.root = at;
        taken.complete = true;
        return taken;
    }

private:
    // Checks folder `path` (its `st` when at hand), which the walk is in:
    // unless it is the goal (`last`), names are looked up in it next.
    bool EnterFolder(const std::string& path, bool last, const struct stat* known = nullptr) {
        if (last) return true;  // checked as the goal
        struct stat st {};
        if (known != nullptr) {
            st = *known;
        } else if (::stat(path.c_str(), &st) != 0) {
            refusal_ = {FolderSubject(path), LookFailure(), kModeRemedy};
            return false;
        }
        if (!Owned(st)) {
            refusal_ = {FolderSubject(path), NotOwned(st, path), kModeRemedy};
            return false;
        }
        // The programs' own folders in the root are theirs to close.
        if (st.st_uid == me_ && !root_.empty() && (path == root_ || IsUnder(path, root_))) {
            return Tighten(path, st, FolderSubject(path));
        }
        if (std::optional<Refusal> open = OpenToOthers(path, st)) {
            refusal_ = std::move(*open);
            return false;
        }
        return true;
    }

    // Whether `st` belongs to the user or to root.
    bool Owned(const struct stat& st) const { return st.st_uid == me_ || st.st_uid == 0; }

    // What lets another user change the entries of the folder `path` (its
    // `st`): write by others or by a group shared with them, without the
    // sticky bit, or an access list. On a folder with one the group bits are
    // the list's mask, the most its named users and groups may do: when
    // they allow writing, some of those may be others.
    std::optional<Refusal> OpenToOthers(const std::string& path, const struct stat& st) {
        if ((st.st_mode & S_ISVTX) != 0) return std::nullopt;
        const bool others = (st.st_mode & S_IWOTH) != 0;
        const bool group = (st.st_mode & S_IWGRP) != 0;
        if (others) {
            return Refusal{FolderSubject(path),
                           std::string("is writable by ") + (group ? "group and others " : "others ") + ModeWords(st),
                           kModeRemedy};
        }
        if (!group) return std::nullopt;
        if (!PrivateGroup(st.st_gid)) {
            return Refusal{FolderSubject(path),
                           "is writable by group " + ModeWords(st) + ", and that group, " +
                               user_db::GroupWords(st.st_gid) + ", is not the private group of " +
                               user_db::UserWords(me_),
                           kModeRemedy};
        }
        if (::lgetxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0) {
            return Refusal{FolderSubject(path), "has an access list that may let others write it " + ModeWords(st),
                           "remove the list (setfacl -b " + path + ") or close the folder to its group (chmod g-w " +
                               path + "), or set QZ_ROOT to another folder"};
        }
        // ENODATA: no list; ENOTSUP (the same number as EOPNOTSUPP): a file
        // system without them.
        if (errno == ENODATA || errno == ENOTSUP) return std::nullopt;
        return Refusal{FolderSubject(path), std::string("cannot be checked for an access list: ") + std::strerror(errno),
                       kModeRemedy};
    }

    bool PrivateGroup(gid_t gid) {
        auto known = privateGroups_.find(gid);
        if (known == privateGroups_.end()) known = privateGroups_.emplace(gid, user_db::IsPrivateGroup(me_, gid)).first;
        return known->second;
    }

    // Drops the mode bits of group and others from the user's folder.
    bool Tighten(const std::string& path, const struct stat& st, std::string subject) {
        if ((st.st_mode & kGroupAndOthers) == 0) return true;
        if (::chmod(path.c_str(), st.st_mode & 07777 & ~kGroupAndOthers) == 0) return true;
        refusal_ = {std::move(subject), std::string("cannot be closed to others: ") + std::strerror(errno),
                    kModeRemedy};
        return false;
    }

    // Makes folder `path`, 0700 whatever the umask; one that another
    // process made meanwhile is looked at as any other.
    static bool Make(const std::string& path) {
        if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST;
        ::chmod(path.c_str(), 0700);
        return true;
    }

    static bool ReadLink(const std::string& path, std::string& target) {
        std::vector<char> buffer(256);
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (n < 0) return false;
            if (static_cast<std::size_t>(n) < buffer.size()) {
                target.assign(buffer.data(), static_cast<std::size_t>(n));
                return true;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    static std::string LookFailure() { return std::string("cannot be looked at: ") + std::strerror(errno); }

    std::string NotOwned(const struct stat& st, const std::string& path) const {
        const std::string whose = "belongs to " + user_db::UserWords(st.st_uid) + ", not to " + user_db::UserWords(me_);
        return S_ISLNK(st.st_mode) && path == givenRoot_ ? "is a link that " + whose : whose;
    }

    std::string Dangling(const std::string& link, const std::string& target) const {
        return (link == givenRoot_ ? "is a link to " : "points to ") + target + ", which does not exist";
    }

    // "it", "the folder P in it", "the link P on the way to it".
    std::string FolderSubject(const std::string& path) const { return Subject("folder", path); }
    std::string LinkSubject(const std::string& path) const { return Subject("link", path); }
    std::string EntrySubject(const std::string& path) const { return Subject("entry", path); }

    // The folder the walk reached, named also where links led elsewhere:
    // "it (/srv/qz, where its links lead)", "the folder <root>/spool in it".
    std::string GoalSubject(const std::string& path) const {
        if (path == goal_ || (!root_.empty() && IsUnder(path, root_))) return FolderSubject(path);
        const std::string where = " (" + path + ", where its links lead)";
        return root_.empty() ? "it" + where : "the folder " + goal_ + " in it" + where;
    }

    std::string Subject(const char* kind, const std::string& path) const {
        if (path == givenRoot_ || path == root_) return "it";
        std::string words = std::string("the ") + kind + " " + path;
        if (!root_.empty() && IsUnder(path, root_)) return words + " in it";
        return words + " on the way to " + (root_.empty() ? "it" : goal_);
    }

    Taken Refuse(std::string subject, std::string problem, const char* remedy) {
        refusal_ = {std::move(subject), std::move(problem), remedy};
        return Refused();
    }

    Taken Refused() const {
        Taken taken;
        taken.refusal = refusal_;
        return taken;
    }

    const uid_t me_ = ::geteuid();
    const std::string givenRoot_;  // the root as given
    const std::string root_;       // the root resolved, once it is; empty on the way to it
    const std::string goal_;       // where the walk goes, as given
    std::map<gid_t, bool> privateGroups_;
    Refusal refusal_;
};

}  // namespace

Taken TakeRoot(const fs::path& root, std::span<const char* const> map) {
    Taken taken = Walk(root.native(), {}, root.native()).From("/", NamesOf(root.native()));
    if (taken.refusal || !taken.complete) return taken;
    const std::string resolved = taken.root.native();
    for (const char* dir : map) {
        const std::string goal = Join(resolved, dir);
        Taken folder = Walk(root.native(), resolved, goal).From(resolved, NamesOf(dir));
        if (folder.refusal) return folder;
        if (!folder.complete) taken.complete = false;
    }
    return taken;
}

}  // namespace qz::root_check
