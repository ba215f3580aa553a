#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "endpoint_socket.h"
#include "platform/clock.h"
#include "platform/usb.h"
#include "platform_testing/fake_usb_device.h"
#include "platform_testing/temp_root.h"
#include "platform_testing/waiting.h"

namespace {

using namespace std::chrono_literals;
using qz::usb::DeviceFile;

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class Endpoint : public ::testing::Test {
protected:
    std::unique_ptr<DeviceFile> Open() {
        std::uint32_t error = 1;
        auto file = DeviceFile::Open(device_.interfacePath(), &error);
        EXPECT_EQ(error, 0u);
        return file;
    }

    qz::testing::TempRoot root_;
    qz::testing::FakeUsbDevice device_;
};

TEST_F(Endpoint, WriteIsCapturedAndCounted) {
    auto file = Open();
    ASSERT_TRUE(file);
    auto result = file->Write(Bytes("0123456789"));
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.count, 10u);
    EXPECT_EQ(device_.received(), std::vector<std::uint8_t>(Bytes("0123456789").begin(), Bytes("0123456789").end()));
    EXPECT_EQ(device_.outTransfers(), 1u);

    device_.LimitAccepted(4);
    result = file->Write(Bytes("abcdef"));
    EXPECT_EQ(result.count, 4u);
    EXPECT_EQ(device_.received().size(), 14u);
}

TEST_F(Endpoint, ReadsQueuedDataPacketsAndSilence) {
    // Reads of queued data wait the full time, so a loaded machine answers
    // them in time; only the silent read runs on a fast clock.
    auto file = Open();
    std::uint8_t buffer[512];
    device_.QueueIn("abc");
    auto result = file->Read(buffer, 5000);
    EXPECT_EQ(result.error, 0u);
    ASSERT_EQ(result.count, 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");

    // More than fits: the rest waits for the next read.
    device_.QueueIn(std::string(700, 'x'));
    EXPECT_EQ(file->Read(buffer, 5000).count, 512u);
    EXPECT_EQ(file->Read(buffer, 5000).count, 188u);

    device_.QueueZeroLengthPacket();
    result = file->Read(buffer, 5000);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.count, 0u);

    {
        qz::ScopedTimeScale fast(0.01);
        const auto start = std::chrono::steady_clock::now();
        result = file->Read(buffer, 5000);
        EXPECT_EQ(result.error, win::WAIT_TIMEOUT);
        EXPECT_EQ(result.count, 0u);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    }

    // The cancelled read left nothing behind: later data reaches the next
    // read, whole.
    device_.QueueIn("late");
    result = file->Read(buffer, 5000);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(std::string(buffer, buffer + result.count), "late");
}

TEST_F(Endpoint, LargeAnswerReadInSmallPiecesComesBackWholeAndInOrder) {
    // Random bytes: a piece lost, repeated or out of place shows.
    std::mt19937 random(7);
    auto Random = [&random](std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        return bytes;
    };
    const std::vector<std::uint8_t> large = Random((1u << 20) + 3), next = Random(1000), after = Random(300);
    auto file = Open();
    ASSERT_TRUE(file);
    // A piece size that divides nothing here: reads end inside an entry and
    // straddle the border between two.
    std::uint8_t buffer[509];
    std::vector<std::uint8_t> got;
    auto ReadPiece = [&] {
        const auto result = file->Read(buffer, 5000);
        EXPECT_EQ(result.error, 0u);
        got.insert(got.end(), buffer, buffer + result.count);
        return result.count;
    };

    device_.QueueIn(large);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(ReadPiece(), sizeof buffer);
    EXPECT_EQ(device_.QueuedIn(), large.size() - got.size());
    // Data queued while the first entry is part read goes after it.
    device_.QueueIn(next);
    device_.QueueZeroLengthPacket();
    device_.QueueIn(after);
    while (ReadPiece() != 0) ASSERT_LE(got.size(), large.size() + next.size());
    std::vector<std::uint8_t> expected = large;
    expected.insert(expected.end(), next.begin(), next.end());
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);  // not printed: a million bytes

    got.clear();
    EXPECT_EQ(ReadPiece(), after.size());
    EXPECT_TRUE(got == after);
    EXPECT_EQ(device_.QueuedIn(), 0u);
}

TEST_F(Endpoint, CancelOnTheWire) {
    namespace ep = qz::usb::endpoint;
    int fd = ep::Connect(qz::usb::StoreDir() / "USB001.sock");
    ASSERT_GE(fd, 0);
    std::uint8_t max[4];
    ep::PutBe32(max, 512);
    ASSERT_TRUE(ep::Send(fd, qz::usb::kOpRead, max));
    ASSERT_TRUE(ep::Send(fd, qz::usb::kOpCancel, {}));
    auto answer = ep::Receive(fd);
    auto acknowledgement = ep::Receive(fd);
    ASSERT_TRUE(answer && acknowledgement);
    EXPECT_EQ(answer->code, qz::usb::kStatusOk);
    EXPECT_TRUE(answer->data.empty());
    EXPECT_EQ(acknowledgement->code, qz::usb::kStatusOk);
    EXPECT_TRUE(acknowledgement->data.empty());
    EXPECT_EQ(device_.QueuedIn(), 0u);

    // 'I': a big-endian length that counts itself, then the id.
    ASSERT_TRUE(ep::Send(fd, qz::usb::kOpDeviceId, {}));
    auto id = ep::Receive(fd);
    ASSERT_TRUE(id);
    ASSERT_EQ(id->data.size(), 33u);
    EXPECT_EQ(id->data[0], 0x00);
    EXPECT_EQ(id->data[1], 0x21);
    EXPECT_EQ(std::string(id->data.begin() + 2, id->data.end()), "MFG:Kestova;CMD:HEP;MDL:QZK-8n;");
    ::close(fd);
}

TEST_F(Endpoint, DeviceIdAndConcurrentOpens) {
    auto writer = Open();
    auto reader = Open();
    ASSERT_TRUE(writer && reader);
    std::string id;
    EXPECT_EQ(reader->DeviceId(id), 0u);
    EXPECT_EQ(id, "MFG:Kestova;CMD:HEP;MDL:QZK-8n;");
    EXPECT_EQ(id.size(), 31u);

    // A read waiting on one connection does not stop a write on another.
    device_.OnOut([this](std::span<const std::uint8_t> data) {
        if (data.size() == 3) device_.QueueIn("ack");
    });
    auto pending = std::async(std::launch::async, [&] {
        std::uint8_t buffer[64];
        auto r = reader->Read(buffer, win::INFINITE);
        return std::string(buffer, buffer + r.count);
    });
    EXPECT_EQ(writer->Write(Bytes("req")).count, 3u);
    EXPECT_EQ(pending.get(), "ack");
}

TEST_F(Endpoint, HeldAcknowledgement) {
    auto file = Open();
    device_.HoldAcknowledgements();
    std::atomic<pid_t> writer{0};
    auto write = std::async(std::launch::async, [&] {
        writer = qz::testing::ThisThreadId();
        return file->Write(Bytes("page"));
    });
    ASSERT_TRUE(device_.WaitForHeldWrite(10s));
    // The writer waits for the acknowledgement, asleep.
    ASSERT_TRUE(qz::testing::AwaitAsleep(writer));
    EXPECT_EQ(write.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(device_.received().size(), 4u);  // captured already
    device_.ReleaseAcknowledgements();
    auto result = write.get();
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.count, 4u);
}

// A write whose acknowledgement does not come within its wait stays
// pending: later writes send nothing but wait for it again and report its
// count; a read first takes that acknowledgement out of its way.
TEST_F(Endpoint, AWriteNotAcknowledgedInTimeStaysPending) {
    auto file = Open();
    device_.HoldAcknowledgements();
    auto result = file->Write(Bytes("page"), 50);
    EXPECT_EQ(result.error, win::ERROR_IO_PENDING);
    EXPECT_EQ(result.count, 0u);
    result = file->Write(Bytes("page"), 50);
    EXPECT_EQ(result.error, win::ERROR_IO_PENDING);
    device_.ReleaseAcknowledgements();
    result = file->Write(Bytes("page"), 5000);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.count, 4u);
    EXPECT_EQ(device_.outTransfers(), 1u);
    EXPECT_EQ(device_.received().size(), 4u);

    device_.HoldAcknowledgements();
    EXPECT_EQ(file->Write(Bytes("ab"), 0).error, win::ERROR_IO_PENDING);
    ASSERT_TRUE(device_.WaitForHeldWrite(10s));
    device_.QueueIn("zz");
    device_.ReleaseAcknowledgements();
    std::uint8_t buffer[8];
    const auto read = file->Read(buffer, 5000);
    EXPECT_EQ(read.error, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read.count), "zz");
    result = file->Write(Bytes("ab"), 0);
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(device_.outTransfers(), 2u);
}

// A transfer whose sender closed the connection before the device took it
// (a device that was not reading) was abandoned: the device never takes it.
TEST_F(Endpoint, AnAbandonedTransferIsNeverTaken) {
    auto file = Open();
    device_.Freeze();
    EXPECT_EQ(file->Write(Bytes("cancelled job"), 50).error, win::ERROR_IO_PENDING);
    file.reset();
    device_.Thaw();
    auto next = Open();
    auto result = next->Write(Bytes("next"));
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(device_.received(), std::vector<std::uint8_t>(Bytes("next").begin(), Bytes("next").end()));
}

TEST_F(Endpoint, UnplugEndsEverything) {
    auto file = Open();
    auto held = Open();
    device_.HoldAcknowledgements();
    auto write = std::async(std::launch::async, [&] { return held->Write(Bytes("x")); });
    ASSERT_TRUE(device_.WaitForHeldWrite(10s));
    std::atomic<pid_t> reader{0};
    auto read = std::async(std::launch::async, [&] {
        reader = qz::testing::ThisThreadId();
        std::uint8_t buffer[8];
        return file->Read(buffer, win::INFINITE);
    });
    // Unplugged while both wait in the device.
    ASSERT_TRUE(qz::testing::WaitUntil([&] { return reader != 0; }));
    ASSERT_TRUE(qz::testing::AwaitAsleep(reader));
    device_.Unplug();
    EXPECT_EQ(write.get().error, win::ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(read.get().error, win::ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(file->Write(Bytes("y")).error, win::ERROR_DEVICE_NOT_CONNECTED);

    std::uint32_t error = 0;
    EXPECT_EQ(DeviceFile::Open(device_.interfacePath(), &error), nullptr);
    EXPECT_EQ(error, win::ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(qz::usb::LoadStore().devices.front().present);
}

// A device that stops (no answer, or an answer cut off after a few bytes)
// ends every wait within the answer time-out, and the connection with it.
TEST_F(Endpoint, StalledDeviceEndsEachWaitWithinTheAnswerTimeOut) {
    const qz::ScopedTimeScale fast(0.01);  // the 5000 ms waits pass in 50 ms
    enum class Call { kDeviceId, kRead, kWrite };
    struct Case {
        const char* name;
        std::size_t replyBytes;  // of the stalled answer's frame
        bool dataQueued;         // the read finds data (else it is cancelled)
        Call call;
    };
    const Case cases[] = {
        {"device id unanswered", 0, false, Call::kDeviceId},
        {"device id cut inside its header", 3, false, Call::kDeviceId},
        {"device id cut inside its data", 7, false, Call::kDeviceId},
        {"read answer cut inside its data", 7, true, Call::kRead},
        {"read answer cut inside its header", 1, true, Call::kRead},
        {"cancel unanswered", 0, false, Call::kRead},
        {"cancel answer cut", 2, false, Call::kRead},
        {"write acknowledgement cut", 6, false, Call::kWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qz::testing::FakeUsbDevice::Options options;
        options.portName = u"USB002";
        options.serial = u"S2";
        qz::testing::FakeUsbDevice stalled(options);
        std::uint32_t error = 1;
        auto file = DeviceFile::Open(stalled.interfacePath(), &error);
        ASSERT_TRUE(file);
        if (c.dataQueued) stalled.QueueIn("abcdef");
        stalled.Stall(c.replyBytes);
        auto call = std::async(std::launch::async, [&] {
            std::uint8_t buffer[64];
            std::string id;
            switch (c.call) {
                case Call::kDeviceId: return file->DeviceId(id);
                case Call::kRead: return file->Read(buffer, 5000).error;
                case Call::kWrite: return file->Write(Bytes("job")).error;
            }
            return 0u;
        });
        // Ends on its own bound; the cap only keeps a fault from hanging the run.
        ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(call.get(), win::WAIT_TIMEOUT);
        // The connection is given up: later calls fail at once.
        std::string id;
        EXPECT_EQ(file->DeviceId(id), win::ERROR_IO_DEVICE);
        std::uint8_t buffer[8];
        EXPECT_EQ(file->Read(buffer, win::INFINITE).error, win::ERROR_IO_DEVICE);
        EXPECT_EQ(file->Write(Bytes("x")).error, win::ERROR_IO_DEVICE);
    }
    // The device that answers was not touched by the others' stalls.
    std::string id;
    EXPECT_EQ(Open()->DeviceId(id), 0u);
}

TEST_F(Endpoint, UnknownInterfaceAndDeadEndpoint) {
    std::uint32_t error = 0;
    EXPECT_EQ(DeviceFile::Open(u"\\\\?\\usb#nope", &error), nullptr);
    EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);

    // Present in the store, but nobody serves the endpoint.
    qz::testing::FakeUsbDevice::Options other;
    other.portName = u"USB002";
    other.serial = u"S2";
    std::u16string path;
    {
        qz::testing::FakeUsbDevice second(other);
        path = second.interfacePath();
    }
    EXPECT_EQ(DeviceFile::Open(path, &error), nullptr);
    EXPECT_EQ(error, win::ERROR_DEVICE_NOT_CONNECTED);
}

TEST(EndpointPath, LongerThanAnAddressHolds) {
    qz::testing::TempRoot root;
    std::filesystem::path dir = root.path();
    while (dir.native().size() < 150) dir /= "a-rather-long-folder-name";
    std::filesystem::create_directories(dir);
    const auto path = dir / "USB001.sock";
    ASSERT_GT(path.native().size(), 107u);

    struct Id final : qz::usb::EndpointServer::Device {
        OutResult Out(std::span<const std::uint8_t> data) override {
            return {qz::usb::kStatusOk, static_cast<std::uint32_t>(data.size())};
        }
        std::string DeviceId() override { return "MDL:X;"; }
    } device;
    qz::usb::EndpointServer server(path, device);
    EXPECT_TRUE(std::filesystem::exists(path));
    int fd = qz::usb::endpoint::Connect(path);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_TRUE(qz::usb::endpoint::Send(fd, qz::usb::kOpDeviceId, {}));
    auto reply = qz::usb::endpoint::Receive(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::string(reply->data.begin() + 2, reply->data.end()), "MDL:X;");
    ::close(fd);
}

}  // namespace
