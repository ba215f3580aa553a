// The user's folders as desktop programs see them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qz {

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in
// $XDG_CONFIG_HOME (else ~/.config), when it names an existing directory;
// else $HOME/Documents when it exists; else $HOME. As UTF-16, no trailing
// separator.
std::u16string DocumentsFolder();

// True when `path` lies on a removable drive: the block device that holds it
// (or the whole disk of that partition) says "removable" 1 in sysfs.
bool IsOnRemovableDrive(const std::filesystem::path& path);

// Replaces DocumentsFolder / IsOnRemovableDrive for the whole process until
// destroyed (tests). Overrides nest; destroy them in reverse order.
class ScopedDocumentsFolder {
public:
    explicit ScopedDocumentsFolder(std::u16string folder);
    ~ScopedDocumentsFolder();
    ScopedDocumentsFolder(const ScopedDocumentsFolder&) = delete;
    ScopedDocumentsFolder& operator=(const ScopedDocumentsFolder&) = delete;

private:
    std::u16string folder_;
    const std::u16string* previous_;
};

class ScopedRemovableProbe {
public:
    using Probe = std::function<bool(const std::filesystem::path&)>;
    explicit ScopedRemovableProbe(Probe probe);
    ~ScopedRemovableProbe();
    ScopedRemovableProbe(const ScopedRemovableProbe&) = delete;
    ScopedRemovableProbe& operator=(const ScopedRemovableProbe&) = delete;

private:
    Probe probe_;
    const Probe* previous_;
};

}  // namespace qz
