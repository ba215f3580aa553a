// The reference set as bytes: its files, their layouts and the committed
// manifest.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "refdata/refdata.h"

namespace qzdata {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TEST(RefDataSet, TwoRunsGiveTheCommittedManifest) {
    const std::vector<RefFile> first = BuildReferenceSet();
    const std::vector<RefFile> second = BuildReferenceSet();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name;
    }
    EXPECT_EQ(ManifestText(first), ReadText(QZ_REFDATA_MANIFEST))
        << "the set changed: regenerate data/refdata.manifest with qzdatagen --manifest";
}

TEST(RefDataSet, EightyNineFilesWithTheirLayoutSizes) {
    const std::vector<RefFile> files = BuildReferenceSet();
    EXPECT_EQ(files.size(), 89u);
    std::set<std::string> names;
    std::map<std::string, std::multiset<std::size_t>> sizesByExtension;
    for (const RefFile& f : files) {
        EXPECT_TRUE(names.insert(f.name).second) << "twice: " << f.name;
        sizesByExtension[f.name.substr(f.name.rfind('.'))].insert(f.bytes.size());
    }
    EXPECT_EQ(sizesByExtension[".yma"], (std::multiset<std::size_t>{160, 160, 160, 160}));
    // 4, 6, 9 and 11 curve blocks.
    const auto& ymc = sizesByExtension[".ymc"];
    EXPECT_EQ(ymc.size(), 34u);
    EXPECT_EQ(ymc.count(2164) + ymc.count(3188) + ymc.count(4724) + ymc.count(5748), 34u);
    // Kinds 2, 4, 3, 5: n = 4, 6, 5, 7 channels.
    const auto& ymr = sizesByExtension[".ymr"];
    EXPECT_EQ(ymr.size(), 23u);
    EXPECT_EQ(ymr.count(39420) + ymr.count(59072) + ymr.count(49246) + ymr.count(68898), 23u);
    EXPECT_EQ(sizesByExtension[".ymia"], (std::multiset<std::size_t>{2676}));
    EXPECT_EQ(sizesByExtension[".ymcp"], (std::multiset<std::size_t>{2164}));
    // The transparent-colour list: "10" and ten colour lines.
    EXPECT_EQ(sizesByExtension[".ymt"], (std::multiset<std::size_t>{156}));
    EXPECT_EQ(sizesByExtension[".ymcb"].size(), 1u);
    EXPECT_EQ(sizesByExtension[".ymf"].size(), 2u);
    EXPECT_EQ(sizesByExtension[".ympi"].size(), 1u);
    std::size_t whiteTables = 0;
    for (int level = 1; level <= 9; ++level) {
        whiteTables += sizesByExtension[".ymw" + std::to_string(level)].size();
    }
    EXPECT_EQ(whiteTables, 19u);
}

TEST(RefDataSet, CalibrationLayoutFollowsTheName) {
    for (const RefFile& f : BuildReferenceSet()) {
        if (!EndsWith(f.name, ".ymc")) continue;
        SCOPED_TRACE(f.name);
        const bool white = f.name.rfind("QZK8nN_", 0) == 0;
        const bool sixInks = f.name.find("FLSP") != std::string::npos ||
                             f.name.find("SPSP") != std::string::npos ||
                             f.name.find("WFL") != std::string::npos ||
                             f.name.find("WSP") != std::string::npos;
        const std::size_t blocks = (sixInks ? 6 : 4) + (white ? 5 : 0);
        EXPECT_EQ(f.bytes.size(), 116 + 512 * blocks);
        EXPECT_EQ(f.bytes[32], white ? 10 : 6);
        EXPECT_EQ(f.bytes[36], 16);
    }
}

TEST(RefDataSet, TextFilesUseCrLfAndTheirLines) {
    for (const RefFile& f : BuildReferenceSet()) {
        if (!EndsWith(f.name, ".ymcb") && !EndsWith(f.name, ".ymf")) continue;
        SCOPED_TRACE(f.name);
        const std::string text(f.bytes.begin(), f.bytes.end());
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        if (EndsWith(f.name, ".ymcb")) {
            ASSERT_EQ(lines.size(), 11u);
            EXPECT_EQ(lines[0], "-5,0.75,0.75");
            EXPECT_EQ(lines[5], "0,1.00,1.00");
            EXPECT_EQ(lines[10], "5,1.25,1.25");
        } else {
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_EQ(lines[0][0], '#');
            for (int id = 0; id < 4; ++id) {
                EXPECT_EQ(lines[1 + id], std::to_string(id) +
                                             ",0,6,13,19,25,31,38,44,50,56,63,69,75,81,88,94,100");
            }
        }
    }
}

TEST(RefDataSet, Crc32MatchesTheStandardCheckValue) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
              0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
}

}  // namespace
}  // namespace qzdata
