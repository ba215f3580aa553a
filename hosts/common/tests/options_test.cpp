// The command-line table both plug-in hosts read their options with.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostcommon/options.h"

namespace hostcommon {
namespace {

// One field for each kind of option in the table below. copies starts at 1 so a test can tell
// whether Count wrote it.
struct Line {
    bool help = false;
    std::optional<std::string> name;
    std::vector<std::string> sets;
    std::uint32_t copies = 1;
    std::optional<std::int32_t> id;
    std::vector<std::string> operands;
};

// Reads `args` (after the program name) into `line`; "" or the fault.
std::string Read(std::vector<const char*> args, Line& line, bool takesOperands = true) {
    // ParseOptions takes argc/argv as main receives them, so a program name is put first. Because
    // `args` is a copy, the caller's list is unchanged.
    args.insert(args.begin(), "program");
    // Each entry binds an option name to a field of `line`. Count and Number carry the fault text
    // they report for a bad value.
    const Option options[] = {
        Flag("--help", line.help),
        Text("--name", line.name),
        Texts("--set", line.sets),
        Count("--copies", line.copies, "--copies needs a count above 0"),
        Number("--id", line.id, "--id needs a number"),
    };
    // Returning "" accepts the operand; any other text is the fault. The first operand is kept and
    // a second one is refused.
    const auto operand = [&](std::string_view a) {
        if (line.operands.size() == 1) return std::string("one operand only");
        line.operands.emplace_back(a);
        return std::string();
    };
    // Passing an empty std::function means operands are not taken at all, and the cases below show
    // ParseOptions then reports "unknown argument".
    return ParseOptions(static_cast<int>(args.size()), args.data(), options,
                        takesOperands ? operand : std::function<std::string(std::string_view)>());
}

TEST(Options, ValuesAreTakenInOrder) {
    Line line;
    EXPECT_EQ(Read({"--set", "a=1", "--name", "x", "-", "--set", "b=2", "--name", "y", "--copies", "3", "--id",
                    "-7", "--help"},
                   line),
              "");
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.name, "y");  // the later one counts
    EXPECT_EQ(line.sets, (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(line.copies, 3u);
    EXPECT_EQ(line.id, -7);
    EXPECT_EQ(line.operands, std::vector<std::string>{"-"});  // a lone dash is an operand

    // A value that looks like an option is still the value.
    Line dashed;
    // The word after --name is taken as its value even though it spells an option, so --help is
    // never read as a flag.
    EXPECT_EQ(Read({"--name", "--help"}, dashed), "");
    EXPECT_EQ(dashed.name, "--help");
    EXPECT_FALSE(dashed.help);
}

TEST(Options, FirstFaultStopsTheReading) {
    struct Case {
        std::vector<const char*> args;
        bool takesOperands;
        std::string fault;
    };
    // 12345678901 is above 2147483647, so it does not fit the int32 id. "--colour --name" is
    // refused at --colour, before --name could report a missing value. An empty string is not a
    // count.
    const Case cases[] = {
        {{"--name"}, true, "--name needs a value"},
        {{"--set", "a=1", "--copies"}, true, "--copies needs a value"},
        {{"--copies", "0"}, true, "--copies needs a count above 0"},
        {{"--copies", "-1"}, true, "--copies needs a count above 0"},
        {{"--copies", "2x"}, true, "--copies needs a count above 0"},
        {{"--copies", ""}, true, "--copies needs a count above 0"},
        {{"--id", "12345678901"}, true, "--id needs a number"},
        {{"--id", "x"}, true, "--id needs a number"},
        {{"--colour", "--name"}, true, "unknown option --colour"},
        {{"-n"}, true, "unknown option -n"},
        {{"a", "b"}, true, "one operand only"},
        {{"a"}, false, "unknown argument a"},
        {{"-"}, false, "unknown argument -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Line line;
        EXPECT_EQ(Read(c.args, line, c.takesOperands), c.fault);
    }
    // Options after the fault are not read.
    Line line;
    // Reading stops at the fault, so the --help after it never sets line.help.
    EXPECT_EQ(Read({"--copies", "0", "--help"}, line), "--copies needs a count above 0");
    EXPECT_FALSE(line.help);
}

// nullopt means "carry on". Help prints the usage to `out` and gives 0, even when a fault was also
// found. A fault without help prints "p: fault" and the usage to `err` and gives 2.
TEST(Options, UsageExit) {
    struct Case {
        bool help;
        std::string fault;
        std::optional<int> code;
        std::string out, err;
    };
    const Case cases[] = {
        {false, "", std::nullopt, "", ""},
        {true, "", 0, "usage: p\n", ""},
        {true, "bad", 0, "usage: p\n", ""},  // --help read before the fault
        {false, "bad", 2, "", "p: bad\nusage: p\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(UsageExit("p", "usage: p\n", c.help, c.fault, out, err), c.code);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace hostcommon
