#include "ver_info.h"

#include <tuple>

#include "platform/root.h"
#include "platform/sysinfo.h"

namespace drvsetup {

CFVerInfo::CFVerInfo(std::u16string_view path) {
    const std::u16string file = path.empty() ? qz::ProgramFileName() : std::u16string(path);
    if (!file.empty()) version_ = qz::ReadFileVersion(qz::OsPath(file));
}

int CFVerInfo::GetFileVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* build,
                              std::uint16_t* revision) const {
    if (!version_) return 0;
    if (major != nullptr) *major = version_->major;
    if (minor != nullptr) *minor = version_->minor;
    if (build != nullptr) *build = version_->build;
    if (revision != nullptr) *revision = version_->revision;
    return 1;
}

int IsNewerFile(std::u16string_view source, std::u16string_view target) {
    std::uint16_t s[4] = {};
    std::uint16_t t[4] = {};
    const CFVerInfo sourceInfo(source);
    const CFVerInfo targetInfo(target);
    if (!sourceInfo.GetFileVersion(&s[0], &s[1], &s[2], &s[3]) ||
        !targetInfo.GetFileVersion(&t[0], &t[1], &t[2], &t[3])) {
        return 1;
    }
    return std::tie(s[0], s[1], s[2], s[3]) > std::tie(t[0], t[1], t[2], t[3]) ? 1 : 0;
}

}  // namespace drvsetup
