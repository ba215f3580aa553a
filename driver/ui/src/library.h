// A library loaded by full path for one call (the advanced dialog, the
// developer dialog), unloaded when the object goes.
#pragma once

#include <string>
#include <string_view>

namespace drvui {

class CallLibrary {
public:
    // Loads exactly this path; never searched for by name.
    explicit CallLibrary(std::u16string_view path);
    ~CallLibrary();
    CallLibrary(const CallLibrary&) = delete;
    CallLibrary& operator=(const CallLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void* Find(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace drvui
