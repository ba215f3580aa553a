// Reading requests: the bounded path and the kind of file it names.
#include <gtest/gtest.h>

#include <fstream>

#include "platform_testing/temp_root.h"
#include "request.h"

namespace {

using jobview::LeadKind;

// The path is copied without its terminator into a zero-filled request, so reading stops at the
// first zero unit.
TEST(RequestPathTest, StopsAtTheZeroOrAfter260Units) {
    LUMO_REQUEST r{};
    const std::u16string path = u"/tmp/a.ymk8f";
    std::copy(path.begin(), path.end(), r.szPath);
    EXPECT_EQ(jobview::RequestPath(r), path);
    // A path filled to the last unit without a terminator is read whole and
    // no further.
    std::fill(std::begin(r.szPath), std::end(r.szPath), u'x');
    // LUMO_PATH_UNITS bounds the read when no terminator is present.
    EXPECT_EQ(jobview::RequestPath(r), std::u16string(LUMO_PATH_UNITS, u'x'));
}

// The kind follows from the first four bytes: an empty file is unusable, fewer than four bytes or
// any nonzero byte among them means transfer, and four zero bytes mean a print file whatever
// follows.
TEST(LeadKindTest, ByTheFirstFourBytes) {
    qz::testing::TempRoot root;
    struct Case {
        const char* name;
        std::string bytes;
        LeadKind want;
    };
    const Case cases[] = {
        {"empty", "", LeadKind::kUnusable},
        {"three", std::string(3, '\0'), LeadKind::kTransfer},
        {"four", std::string(4, '\0'), LeadKind::kPrintFile},
        {"zeros-then-junk", std::string(4, '\0') + "junk", LeadKind::kPrintFile},
        {"transfer", "TRNS\0\0\0\0", LeadKind::kTransfer},
        {"zero-then-one", std::string("\0\0\0\1", 4), LeadKind::kTransfer},
    };
    for (const Case& c : cases) {
        const auto path = root.path() / c.name;
        // The temporary stream flushes and closes at the end of the statement, before ReadLeadKind
        // opens the file.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const std::string narrow = path.string();
        EXPECT_EQ(jobview::ReadLeadKind(std::u16string(narrow.begin(), narrow.end())), c.want) << c.name;
    }
    // An empty path and a missing file are both unusable.
    EXPECT_EQ(jobview::ReadLeadKind(u""), LeadKind::kUnusable);
    const std::string missing = (root.path() / "missing").string();
    EXPECT_EQ(jobview::ReadLeadKind(std::u16string(missing.begin(), missing.end())), LeadKind::kUnusable);
}

}  // namespace
