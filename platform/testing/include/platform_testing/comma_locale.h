// A numeric locale whose decimal point is a comma, as German and many other
// locales write numbers, for tests of what windows show. Built at run time
// with localedef from a two-character definition, so no locale of the
// system needs to be installed.
#pragma once

#include <locale.h>

#include <filesystem>

namespace qz::testing {

// Makes the locale in a folder of its own and puts it in force for the
// calling thread (uselocale) for the object's lifetime; the thread's earlier
// locale comes back at destruction. available() is false where localedef is
// missing or fails; nothing changes then.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool available() const { return locale_ != static_cast<locale_t>(0); }

private:
    std::filesystem::path folder_;
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace qz::testing
