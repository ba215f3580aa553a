// The command line of the programs that drive the rendering plug-in (qzprint,
// qzrecords): a table of options read in one pass, and the plug-in both find
// by default.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace hostcommon {

// One option: a flag (`flag` set), or an option whose value is the next
// argument (`take` set; it returns "" or what is wrong with the value).
struct Option {
    std::string_view name;
    std::function<void()> flag;
    std::function<std::string(const std::string& value)> take;
};

// The whole of `text` as a number of type T.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

inline Option Flag(std::string_view name, bool& seen) {
    return {name, [&seen] { seen = true; }, nullptr};
}

// The value kept as it stands; a later use replaces it.
inline Option Text(std::string_view name, std::optional<std::string>& slot) {
    return {name, nullptr, [&slot](const std::string& value) {
                slot = value;
                return std::string();
            }};
}

// Each use adds its value.
inline Option Texts(std::string_view name, std::vector<std::string>& list) {
    return {name, nullptr, [&list](const std::string& value) {
                list.push_back(value);
                return std::string();
            }};
}

// A whole number above 0; anything else is `fault`.
template <typename T>
Option Count(std::string_view name, T& count, std::string fault) {
    return {name, nullptr, [&count, fault = std::move(fault)](const std::string& value) {
                T n{};
                if (!ParseNumber(value, n) || n <= 0) return fault;
                count = n;
                return std::string();
            }};
}

// Any whole number; anything else is `fault`.
template <typename T>
Option Number(std::string_view name, std::optional<T>& number, std::string fault) {
    return {name, nullptr, [&number, fault = std::move(fault)](const std::string& value) {
                T n{};
                if (!ParseNumber(value, n)) return fault;
                number = n;
                return std::string();
            }};
}

// Reads argv[1..] in order against `options` and stops at the first fault,
// which it returns ("" when there is none): "NAME needs a value", an option's
// own fault, "unknown option X" for anything else that starts with '-' (a
// lone "-" is an operand), or what `operand` says of an operand. Without
// `operand`, an operand is "unknown argument X".
std::string ParseOptions(int argc, const char* const* argv, std::span<const Option> options,
                         const std::function<std::string(std::string_view)>& operand = nullptr);

// Where a run goes once its command line is read: on (nullopt) when there
// is neither --help nor a fault; else the exit code after the usage on `out`
// (--help: 0), or after "PROGRAM: FAULT" and the usage on `err` (2).
std::optional<int> UsageExit(std::string_view program, std::string_view usage, bool help,
                             const std::string& fault, std::ostream& out, std::ostream& err);

// Passes on the spooler's words about its files that came with calls that
// succeeded (a state.json that fell back to the state before it, a damaged
// history line, an unreadable USB device store): a line "PROGRAM: ..."
// each on `err`.
void PassOnSpoolNotices(std::string_view program, std::ostream& err);

// The production plug-in: drvrender.dll in the driver directory, else beside
// the program.
std::filesystem::path DefaultPlugin();

}  // namespace hostcommon
