/*
 * Builds a locale whose LC_NUMERIC writes a comma as the decimal point and a dot between groups of
 * three digits. localedef compiles it into a fresh temporary folder, and uselocale makes it the
 * calling thread's locale for the object's lifetime. The destructor restores the thread's earlier
 * locale, frees this one and deletes the folder.
 */
#include "platform_testing/comma_locale.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace qz::testing {
namespace {

// The name under which localedef writes the locale in the folder and newlocale looks it up.
constexpr char kName[] = "qz_COMMA";

// Only the characters LC_NUMERIC names.
constexpr char kCharmap[] =
    "<code_set_name> QZ_COMMA\n<mb_cur_min> 1\n<mb_cur_max> 1\n"
    "CHARMAP\n<U002C> /x2c COMMA\n<U002E> /x2e FULL STOP\nEND CHARMAP\n";
constexpr char kDefinition[] =
    "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3\nEND LC_NUMERIC\n";

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzlocale-XXXXXX").native();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::ofstream(folder_ / "charmap") << kCharmap;
    std::ofstream(folder_ / "definition") << kDefinition;
    // The other categories are missing on purpose: localedef warns (and exits
    // 1) but writes the locale; whether it can be loaded is what counts.
    const std::string command = "localedef -c -i '" + (folder_ / "definition").native() + "' -f '" +
                                (folder_ / "charmap").native() + "' '" + (folder_ / kName).native() +
                                "' >/dev/null 2>&1";
    [[maybe_unused]] const int ignored = std::system(command.c_str());

    // LOCPATH is process-wide, so it points at the folder only around newlocale; afterwards the
    // earlier value is put back, or the variable is removed when there was none.
    std::optional<std::string> path;
    if (const char* previous = std::getenv("LOCPATH")) path = previous;
    setenv("LOCPATH", folder_.c_str(), 1);
    locale_ = newlocale(LC_NUMERIC_MASK, kName, static_cast<locale_t>(0));
    if (path) {
        setenv("LOCPATH", path->c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    // uselocale changes only the calling thread; previous_ keeps what the destructor hands back to
    // it.
    if (available()) previous_ = uselocale(locale_);
}

ScopedCommaLocale::~ScopedCommaLocale() {
    if (available()) {
        uselocale(previous_);
        freelocale(locale_);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace qz::testing
