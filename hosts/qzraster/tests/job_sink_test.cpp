// The write callback's contract, one table of call sequences with the
// results and the output they must give.
#include <fcntl.h>

#include <fstream>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "buffered_file.h"
#include "hostcommon/temp_files.h"
#include "hostcommon_testing/test_dir.h"
#include "hostcommon_testing/test_images.h"
#include "job_sink.h"

namespace qzraster {
namespace {

using hostcommon::testing::Bytes;

// One call of JobSink::Callback: its bytes, whether the data pointer is null, the pad4, stream and
// flush arguments, and the result the call must return.
struct Call {
    std::string data;  // "" with null: no data
    bool null = false;
    std::int32_t pad4 = 1;
    std::int32_t stream = 0;
    std::int32_t flush = 0;
    std::int32_t result = 0;
};

// A write of data to a stream, padded to four bytes unless pad4 is 0; it expects acceptance (0)
// unless a result is given.
Call W(std::int32_t stream, std::string data, std::int32_t pad4 = 1, std::int32_t result = 0) {
    return {std::move(data), false, pad4, stream, 0, result};
}
// A flush of a stream: null data, length 0, pad4 0 and flush 1.
Call F(std::int32_t stream, std::int32_t result = 0) { return {"", true, 0, stream, 1, result}; }

struct ContractCase {
    const char* name;
    std::vector<Call> calls;
    std::string output;  // what the output holds at the end ("z" stands for a zero byte)
    // False where the calls leave the sink in a state Finish must refuse, such as an unpadded
    // record or block bytes that were never flushed.
    bool finishOk = true;
};

// n zero bytes, for spelling out padding: "12345" + Z(3) is five bytes padded to eight.
std::string Z(std::size_t n) { return std::string(n, '\0'); }

// Each output is the committed file's whole content. A refused call adds nothing: WriteAfterFlush
// keeps only the first "abcd", and FlushInsideSplitRecord still writes its data after the refused
// flush.
const ContractCase kContract[] = {
    {"Pad4PadsToFour", {W(0, "12345"), W(0, "abcd")}, "12345" + Z(3) + "abcd"},
    {"SplitRecordPadsAfterItsData", {W(0, "HHHHHHHH", 0), W(0, "12345", 1)}, "HHHHHHHH12345" + Z(3)},
    {"PaddingCountsPerStream",
     // Stream 1's count is its own: stream 0's odd bytes do not move it.
     {W(0, "a"), W(1, "bb"), F(1)}, "a" + Z(3) + "bb" + Z(2)},
    {"FlushesAppendInCallOrder",
     {W(1, "one1"), W(2, "two2"), W(0, "zero"), F(2), F(1)}, "zerotwo2one1"},
    {"NeverWrittenStreamFlushesEmpty", {W(0, "abcd"), F(3), F(4)}, "abcd"},
    {"SecondFlushOfStream1", {W(1, "abcd"), F(1), F(1, -490)}, "abcd"},
    {"SecondFlushOfStream3", {F(3), F(3, -491)}, ""},
    {"FlushOfStream0", {F(0, -495)}, ""},
    {"FlushOfStream5", {F(5, -495)}, ""},
    {"FlushWithData", {{"abcd", false, 0, 1, 1, -495}}, ""},
    {"WriteToStream5", {W(5, "abcd", 1, -494)}, ""},
    {"WriteToNegativeStream", {W(-1, "abcd", 1, -494)}, ""},
    {"NullDataWithLength", {{"abcd", true, 1, 0, 0, -494}}, ""},
    {"WriteAfterFlush", {W(2, "abcd"), F(2), W(2, "more", 1, -494)}, "abcd"},
    {"InterleavedSplitRecord",
     {W(1, "HHHHHHHH", 0), W(0, "zero", 1, -494), W(1, "data")}, "", false},
    {"FlushInsideSplitRecord", {W(0, "HHHHHHHH", 0), F(1, -494), W(0, "data")}, "HHHHHHHHdata"},
    {"BytesLeftInABlockAfterClose", {W(2, "held")}, "", false},
    {"UnpaddedRecordAtClose", {W(0, "HHHH", 0)}, "HHHH", false},
};

class CallbackContract : public hostcommon::testing::TestDir,
                         public ::testing::WithParamInterface<ContractCase> {};

// Checks each case in four ways: every call's result, Finish, failed(), and the committed file's
// bytes.
TEST_P(CallbackContract, HoldsForEveryCall) {
    const ContractCase& c = GetParam();
    ::setenv("TMPDIR", dir_.c_str(), 1);
    std::ostringstream err;
    std::string output;
    bool refused = false;
    {
        hostcommon::TempFiles files;
        std::string error;
        const int fd = files.CreateOutput(Path("job.ymk8"), error);
        ASSERT_GE(fd, 0) << error;
        BufferedFile file(fd);
        JobSink sink(file, "job.ymk8", files, err);
        for (const Call& call : c.calls) {
            // The length comes from data even when the pointer is null, which is how
            // NullDataWithLength passes 4 bytes with no data.
            const std::int32_t result =
                JobSink::Callback(call.null ? nullptr : call.data.data(),
                                  static_cast<std::uint32_t>(call.data.size()), &sink, call.pad4,
                                  call.stream, call.flush);
            EXPECT_EQ(result, call.result) << c.name << ": call on stream " << call.stream;
            refused = refused || result != 0;
        }
        EXPECT_EQ(sink.Finish(), c.finishOk) << c.name;
        // failed() must be true exactly when some call was refused or Finish refused.
        EXPECT_EQ(sink.failed(), refused || !c.finishOk) << c.name;
        ASSERT_TRUE(file.Close());
        // The file is committed even for failed cases so that its content can be compared.
        ASSERT_TRUE(files.Commit(error)) << error;
        std::ifstream in(Path("job.ymk8"), std::ios::binary);
        output.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(output, c.output) << c.name;
    // Each refusal is printed with its code.
    for (const Call& call : c.calls) {
        if (call.result != 0) {
            // A refusal's message must appear on err, and its code must close a line in brackets.
            EXPECT_NE(err.str().find("qzraster: write callback: "), std::string::npos) << err.str();
            EXPECT_NE(err.str().find("(" + std::to_string(call.result) + ")\n"), std::string::npos)
                << err.str();
        }
    }
    // Block files go when flushed, the private directory at the end.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(JobSink, CallbackContract, ::testing::ValuesIn(kContract),
                         [](const auto& info) { return std::string(info.param.name); });

using JobSinkFiles = hostcommon::testing::TestDir;

// Both kinds of file failure return -401 and name their cause. The first is the job file on
// /dev/full; the second is the private directory under a TMPDIR that does not exist.
TEST_F(JobSinkFiles, FailedWritesReturn401AndNameTheFile) {
    ::setenv("TMPDIR", Path("no/such/dir").c_str(), 1);
    std::ostringstream err;
    hostcommon::TempFiles files;
    // /dev/full accepts the open but fails every write with "No space left on device".
    BufferedFile full(::open("/dev/full", O_WRONLY));
    ASSERT_TRUE(full.isOpen());
    JobSink sink(full, "job.ymk8", files, err);
    // A write larger than the buffer goes to the file at once.
    const std::string big(BufferedFile::kBufferSize + 1, 'x');
    // Stream 0 writes go to the job file itself, so this one meets /dev/full. The stream-1 write
    // after it needs the private directory instead.
    EXPECT_EQ(JobSink::Callback(big.data(), static_cast<std::uint32_t>(big.size()), &sink, 1, 0, 0), -401);
    EXPECT_NE(err.str().find("qzraster: job.ymk8: No space left on device\n"), std::string::npos) << err.str();
    // The private directory cannot be made under a missing TMPDIR.
    EXPECT_EQ(JobSink::Callback("abcd", 4, &sink, 1, 1, 0), -401);
    EXPECT_NE(err.str().find("no/such/dir/qzraster."), std::string::npos) << err.str();
    // Unlike the refusals in the contract table, these are file failures, which fileFailed()
    // reports.
    EXPECT_TRUE(sink.fileFailed());
}

}  // namespace
}  // namespace qzraster
