// The stable listing and its SHA-256, over jobs made by the test builder and
// copies of them broken on purpose.
#include <gtest/gtest.h>

#include <string>

#include "dump_run.h"
#include "job_builder.h"
#include "jobdump/jobdump.h"
#include "sha256.h"

namespace jobdump {
namespace {

using testing::BuildSmallJob;
using testing::Bytes;
using testing::Erase;
using testing::SmallJobOptions;
using testing::WithByte;

using Result = testing::DumpRun;

Result List(const Bytes& bytes) { return testing::RunOver(bytes, ListJobStable); }

std::string Sha(const std::string& text) {
    return Sha256::HexOf({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Published test vectors, among them a message whose padding needs a
// second block (56 bytes) and one that fills blocks exactly (64 and 128).
TEST(Sha256, KnownDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(Sha(c.message), c.digest);
    }
}

TEST(Sha256, PiecewiseUpdatesGiveTheWholeDigest) {
    const std::string message(200, 'q');
    Sha256 hash;
    const auto* p = reinterpret_cast<const std::uint8_t*>(message.data());
    hash.Update({p, 63});
    hash.Update({p + 63, 1});
    hash.Update({p + 64, 136});
    std::string hex;
    for (std::uint8_t b : hash.Finish()) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex, Sha(message));
}

// A sound job at either output target: short records in hex, longer ones
// hashed, the end command's trailer and the padding right, no offsets.
TEST(StableListing, SoundJobsListTrailerAndPaddingOk) {
    for (int target : {1, 2}) {
        SCOPED_TRACE(target);
        const Result r = List(BuildSmallJob(SmallJobOptions{.target = target}).bytes);
        EXPECT_EQ(r.status, DumpStatus::kOk);
        EXPECT_EQ(r.text.rfind("zeros 2432\n0 start size=32 hex=1b7c3130", 0), 0u) << r.text;
        EXPECT_NE(r.text.find(" end size=16 hex="), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(" trailer=ok\npadding ok\ncheck ok\n"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(" sha256="), std::string::npos) << r.text;
        // The builder's preview is a PNG header without image data.
        EXPECT_NE(r.text.find(" preview 0x0065 png=undecodable"), std::string::npos) << r.text;
    }
}

// Moving every record by the same amount changes no line: the listing of a
// job with four more leading zeros differs only in the zero count.
TEST(StableListing, ListsNoOffsets) {
    const Bytes job = BuildSmallJob().bytes;
    Bytes shifted(4, 0);
    shifted.insert(shifted.end(), job.begin(), job.end());
    std::string expected = List(job).text;
    std::string got = List(shifted).text;
    ASSERT_EQ(expected.rfind("zeros 2432\n", 0), 0u);
    ASSERT_EQ(got.rfind("zeros 2436\n", 0), 0u);
    // The shifted job breaks the leading-zero and padding rules; the record
    // lines before them agree.
    expected = expected.substr(0, expected.find("padding"));
    got = got.substr(0, got.find("padding"));
    EXPECT_EQ(got.substr(got.find('\n')), expected.substr(expected.find('\n')));
}

TEST(StableListing, WrongTrailerAndShortPaddingAreListed) {
    const testing::BuiltJob built = BuildSmallJob();
    const std::size_t end = built.records.at("end").offset;
    const Result trailer = List(WithByte(built.bytes, end + 15, built.bytes[end + 15] ^ 0x04));
    EXPECT_EQ(trailer.status, DumpStatus::kCheckFailed);
    EXPECT_NE(trailer.text.find(" trailer=wrong\npadding ok\n"), std::string::npos) << trailer.text;

    const Result padding = List(Erase(built.bytes, built.bytes.size() - 4, 4));
    EXPECT_EQ(padding.status, DumpStatus::kCheckFailed);
    EXPECT_NE(padding.text.find(" trailer=ok\npadding wrong\n"), std::string::npos) << padding.text;
}

TEST(StableListing, CutRecordEndsWithAnError) {
    const Bytes job = BuildSmallJob().bytes;
    const Result r = List(Bytes(job.begin(), job.begin() + 2432 + 20));
    EXPECT_EQ(r.status, DumpStatus::kFramingError);
    EXPECT_EQ(r.text, "zeros 2432\nerror record 0: start command cut short\n");
}

}  // namespace
}  // namespace jobdump
