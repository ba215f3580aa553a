/*
 * Tests CaptureHost by calling it through its callback pointer and user value, the same way the
 * code under test reaches the host. Put sends a write with a chosen pad flag and stream, and Flush
 * sends an empty flush. The tests cover padding by stream, the order of flushed streams on the
 * spool, failures injected by call number, stream and flush, and the ordering errors the host
 * reports through gtest.
 */
#include "kit/capture_host.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace rasterprep::kit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The flush argument is always 0 here, so each Put call is a data write.
std::int32_t Put(CaptureHost& host, const Bytes& data, std::int32_t pad4, std::int32_t stream) {
    return host.callback()(data.data(), static_cast<std::uint32_t>(data.size()), host.user(), pad4,
                           stream, 0);
}

std::int32_t Flush(CaptureHost& host, std::int32_t stream) {
    // A flush carries no data, and the host reports a failure if it does.
    return host.callback()(nullptr, 0, host.user(), 0, stream, 1);
}

// Padding counts bytes since the stream's last padded write, not the bytes of a single call. The
// third write is unpadded, so the fourth write pads 6 + 1 = 7 bytes up to 8.
TEST(CaptureHost, PadsWhatTheStreamReceivedSinceItsLastPaddedWrite) {
    CaptureHost host;
    EXPECT_EQ(Put(host, {1, 2, 3, 4, 5}, 1, 0), 0);        // 5 -> 8
    EXPECT_EQ(Put(host, {6, 7, 8, 9}, 1, 0), 0);           // 4 -> 4
    EXPECT_EQ(Put(host, {10, 11, 12, 13, 14, 15}, 0, 0), 0);
    EXPECT_EQ(Put(host, {16}, 1, 0), 0);                    // 6 + 1 -> 8
    EXPECT_EQ(host.spool(), (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0}));
}

TEST(CaptureHost, FlushAppendsTheHeldStreamAndDiscardsIt) {
    CaptureHost host;
    EXPECT_EQ(Put(host, {1}, 1, 0), 0);
    EXPECT_EQ(Put(host, {2, 2}, 1, 2), 0);
    EXPECT_EQ(Put(host, {3, 3, 3}, 1, 1), 0);
    EXPECT_EQ(host.held(2), (Bytes{2, 2, 0, 0}));
    EXPECT_EQ(Flush(host, 1), 0);
    EXPECT_EQ(Flush(host, 2), 0);
    // Held streams reach the spool in the order they are flushed (1, then 2), not the order they
    // were written.
    EXPECT_EQ(host.spool(), (Bytes{1, 0, 0, 0, 3, 3, 3, 0, 2, 2, 0, 0}));
    EXPECT_TRUE(host.held(1).empty());
    EXPECT_TRUE(host.held(2).empty());
    EXPECT_EQ(Flush(host, 1), 0);   // nothing more to append
    EXPECT_EQ(host.spool().size(), 12u);
}

TEST(CaptureHost, InjectedFailuresStoreNothing) {
    CaptureHost host;
    // The failure set for call 2 applies to the second call whatever its stream, and its byte is
    // never stored.
    host.FailCall(2, -7);
    host.FailStream(3, -8);
    host.FailFlush(1, -9);
    EXPECT_EQ(Put(host, {1}, 1, 0), 0);
    EXPECT_EQ(Put(host, {2}, 1, 0), -7);
    EXPECT_EQ(Put(host, {3}, 1, 3), -8);
    // The write to stream 1 is held. Its flush then fails by injection, so the held bytes never
    // reach the spool, which keeps only the first write.
    EXPECT_EQ(Put(host, {4}, 1, 1), 0);
    EXPECT_EQ(Flush(host, 1), -9);
    EXPECT_EQ(host.spool(), (Bytes{1, 0, 0, 0}));
    // All five calls are logged, including the three that failed.
    EXPECT_EQ(host.calls().size(), 5u);
    EXPECT_EQ(host.calls()[1].result, -7);
    // Only the two successful writes appear. The flush is left out because it failed.
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"0:\x01", "1:\x04"}));
}

TEST(CaptureHost, WriteBetweenTheTwoPartsOfARecordFailsTheTest) {
    // Stream 1 is left open by an unpadded write, so the next write to stream 0 must report a
    // failure without stopping the test.
    EXPECT_NONFATAL_FAILURE(
        {
            CaptureHost host;
            Put(host, {1, 2, 3}, 0, 1);
            Put(host, {9}, 1, 0);
        },
        "holds an unpadded record");
    // A flush of a stream that is still open is reported as well.
    EXPECT_NONFATAL_FAILURE(
        {
            CaptureHost host;
            Put(host, {1, 2, 3}, 0, 1);
            Flush(host, 1);
        },
        "inside a record");
    // Stream 5 is one past the last stream, since there are kStreamsOnSpool = 5 streams, numbered
    // 0 to 4.
    EXPECT_NONFATAL_FAILURE(
        {
            CaptureHost host;
            Put(host, {1}, 1, 5);
        },
        "does not exist");
}

}  // namespace
}  // namespace rasterprep::kit
