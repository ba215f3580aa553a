// The printer's versions against the package's: the current version of each
// component, the flags, and the two lists the wizard shows.
#include <algorithm>

#include "firmware/update.h"

namespace firmware {

ComponentVersions CurrentVersionsOf(const PrinterVersionSet& set) {
    ComponentVersions current{};
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        const FirmwareComponent& component = kFirmwareComponents[c];
        const auto first = set.begin() + component.firstKey;
        const auto last = first + component.keyCount;
        // A component with several entries (actuators, heads) has a version
        // only when they all agree.
        const bool agree = std::all_of(first, last, [&](FirmwareVersion v) { return v == *first; });
        current[c] = agree ? *first : 0;
    }
    return current;
}

ComponentFlags CompareComponentVersions(const ComponentVersions& current, const ComponentVersions& package) {
    ComponentFlags flags{};
    for (std::size_t c = 0; c < kComponentCount; ++c) flags[c] = package[c] > current[c] ? 1 : 0;
    return flags;
}

VersionLists MakeVersionLists(int flagged, const ComponentFlags& flags, const ComponentVersions& current,
                              const ComponentVersions& package,
                              const std::function<std::u16string(std::uint32_t)>& names) {
    VersionLists lists;
    const auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        // An unknown current version is in neither list, and no package
        // version exceeds it, so it is never sent either.
        if (flags[c] != flagged || current[c] == kUnknownVersion) continue;
        lists.names += u"    ";
        if (names) lists.names += names(kFirmwareComponents[c].nameId);
        lists.names += u"\r\n";
        lists.versions += wide(FormatVersionText(current[c])) + u" -> " + wide(FormatVersionText(package[c])) + u"\r\n";
    }
    return lists;
}

int UpdateSession::CompareVersions(int& needs) {
    needs = 0;
    flags_.fill(0);
    PrinterVersionSet set;
    set.fill(kUnknownVersion);
    int code = 0;
    if (Demo()) {
        set.fill(kDemoPrinterVersion);
    } else {
        code = ReadPrinterVersions(set);
    }
    if (code == 0) current_ = CurrentVersionsOf(set);
    if (code < 0) return code;
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        packageVersions_[c] = package_.ReadVfxWord(kFirmwareComponents[c].versionWord);
    }
    flags_ = CompareComponentVersions(current_, packageVersions_);
    needs = std::find(flags_.begin(), flags_.end(), 1) != flags_.end() ? 1 : 0;
    return code;
}

void UpdateSession::MakeUpdateList(std::u16string& names, std::u16string& versions) const {
    VersionLists lists = MakeVersionLists(1, flags_, current_, packageVersions_, loadString_);
    names = std::move(lists.names);
    versions = std::move(lists.versions);
}

void UpdateSession::MakeKeepList(std::u16string& names, std::u16string& versions) const {
    VersionLists lists = MakeVersionLists(0, flags_, current_, packageVersions_, loadString_);
    names = std::move(lists.names);
    versions = std::move(lists.versions);
}

}  // namespace firmware
