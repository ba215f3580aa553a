// Every script the top README names runs as it is written there: it is
// there, it starts with its interpreter line, and it carries its run bit
// (which a checkout takes from the repository).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ReadmeScripts, EveryScriptTheReadmeNamesRunsAsWritten) {
    const fs::path source = QZ_SOURCE_DIR;
    std::ifstream in(source / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    std::set<std::string> named;
    const std::regex script(R"((scripts/[A-Za-z0-9_-]+\.sh|\.ci/run)\b)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), script); it != std::sregex_iterator(); ++it) {
        named.insert((*it)[1].str());
    }
    EXPECT_GE(named.size(), 5u) << "the README names the scripts it names";
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        const fs::path path = source / name;
        ASSERT_TRUE(fs::is_regular_file(path));
        std::ifstream file(path);
        std::string first;
        std::getline(file, first);
        EXPECT_TRUE(first.starts_with("#!")) << first;
        EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << "no run bit";
    }
}

}  // namespace
