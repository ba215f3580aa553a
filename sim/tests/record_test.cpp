// The simulator's records across runs and its USB socket: a simulator
// started again on a record folder numbers on and keeps every earlier file,
// the log and the record give each job one number, and a USB socket that a
// live simulator serves is neither taken over nor removed by another.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "bidi/command.h"
#include "platform_testing/temp_root.h"
#include "sim/job_record.h"
#include "sim/simulator.h"
#include "sim/usb_device.h"

namespace qzsim {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A request of the library's shape with one status item; `id` tells the
// requests apart.
Bytes StatusRequest(std::uint32_t id) {
    return QzBidi::CommandPacket::Request(id, {QzBidi::Command{22, Bytes(8, 0), true}}).Serialize();
}

// One simulator run on a record folder, as the program wires it: the first
// number from the folder, each job written there, the log kept.
class RecordedRun {
public:
    explicit RecordedRun(const fs::path& dir) : record_(dir) {
        Simulator::Options options;
        options.firstNumber = record_.FirstJobNumber();
        options.onJob = [this](const RecordedJob& job) {
            for (const std::string& error : record_.Write(job)) ADD_FAILURE() << error;
        };
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            log_.push_back(line);
        };
        sim_ = StartOnTestAddress(std::move(options));
    }

    // Sends `bytes` on one connection to the request port and waits for
    // the job to be recorded.
    void Send(const Bytes& bytes) {
        const std::size_t before = sim_->Jobs().size();
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(48000);
        inet_pton(AF_INET, sim_->Address().c_str(), &addr.sin_addr);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        ::shutdown(fd, SHUT_WR);
        char answer[4096];
        while (::recv(fd, answer, sizeof answer, 0) > 0) {
        }
        ::close(fd);
        ASSERT_TRUE(sim_->WaitForJobs(before + 1, std::chrono::seconds(20)));
    }

    std::vector<std::string> Stop() {
        sim_->Stop();
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    JobRecord record_;
    std::unique_ptr<Simulator> sim_;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

TEST(SimRecord, ARestartedSimulatorNumbersOnAndKeepsEveryEarlierFile) {
    qz::testing::TempRoot root;
    const fs::path dir = root.path() / "record";
    const Bytes first = StatusRequest(1), second = StatusRequest(2), third = StatusRequest(3);

    std::vector<std::string> log;
    {
        RecordedRun run(dir);
        run.Send(QzBidi::AddNetworkFrameHeader(first));
        run.Send({'@', '@', 0});  // cut inside the frame header: logged, nothing to record
        run.Send(QzBidi::AddNetworkFrameHeader(second));
        log = run.Stop();
    }
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].starts_with("#1 tcp ")) << log[0];
    EXPECT_TRUE(log[1].starts_with("#2 tcp ")) << log[1];
    EXPECT_NE(log[1].find(" !frame-short@3"), std::string::npos) << log[1];
    EXPECT_TRUE(log[2].starts_with("#3 tcp ")) << log[2];
    EXPECT_EQ(FileBytes(dir / "job-1.bin"), first);
    EXPECT_FALSE(fs::exists(dir / "job-2.bin"));
    EXPECT_EQ(FileBytes(dir / "job-3.bin"), second);

    {
        RecordedRun run(dir);
        run.Send(QzBidi::AddNetworkFrameHeader(third));
        log = run.Stop();
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("#4 tcp ")) << log[0];
    EXPECT_EQ(FileBytes(dir / "job-1.bin"), first) << "the earlier run's file";
    EXPECT_EQ(FileBytes(dir / "job-3.bin"), second) << "the earlier run's file";
    EXPECT_EQ(FileBytes(dir / "job-4.bin"), third);
}

// A firmware part item: the 12-byte header (part id first), the data, a
// 4-byte sum.
Item FirmwarePart(std::uint8_t part, const Bytes& data) {
    Bytes payload(12, 0);
    payload[0] = part;
    payload.insert(payload.end(), data.begin(), data.end());
    payload.resize(payload.size() + 4, 0);
    return Item{26, payload, 0};
}

TEST(SimRecord, NumbersGoOnAfterEarlierFilesAndAFileThereIsNeverOverwritten) {
    qz::testing::TempRoot root;
    const fs::path dir = root.path() / "record";
    fs::create_directories(dir);
    for (const char* name : {"job-7.bin", "job-12.bin", "fw-3-part6.bin", "job-x.bin", "notes.txt"}) {
        std::ofstream(dir / name) << "earlier";
    }
    JobRecord record(dir);
    EXPECT_EQ(record.FirstJobNumber(), 13u);

    RecordedJob job;
    job.number = 13;
    job.raw = SharedBytes(Bytes{1, 2, 3});
    job.items = {FirmwarePart(6, {9, 9})};
    EXPECT_TRUE(record.Write(job).empty());
    EXPECT_EQ(FileBytes(dir / "job-13.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(FileBytes(dir / "fw-4-part6.bin"), (Bytes{9, 9})) << "the update after the highest there";
    EXPECT_EQ(FileBytes(dir / "fw-3-part6.bin"), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));

    // Another simulator on the folder wrote job-12.bin: it stays, and the
    // refusal is said.
    job.number = 12;
    job.items.clear();
    const std::vector<std::string> errors = record.Write(job);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("job-12.bin is there already and is kept"), std::string::npos) << errors[0];
    EXPECT_EQ(FileBytes(dir / "job-12.bin"), (Bytes{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));

    // A job that brought no bytes has no file.
    job.number = 14;
    job.raw = SharedBytes(Bytes{});
    EXPECT_TRUE(record.Write(job).empty());
    EXPECT_FALSE(fs::exists(dir / "job-14.bin"));
}

// The record keeps the newest jobs within its bound: the oldest files go
// first, each said; a job larger than the whole bound is not recorded;
// files that are not the record's own are neither counted nor removed; a
// record opened again counts what is there.
TEST(SimRecord, TheNewestJobsAreKeptWithinTheBound) {
    qz::testing::TempRoot root;
    const fs::path dir = root.path() / "record";
    fs::create_directories(dir);
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {"job-1.bin", "fw-1-part6.bin"}) {
        std::ofstream(dir / name) << "four";
        fs::last_write_time(dir / name, earlier);
    }
    for (const char* notOurs : {"notes.txt", "job-1.bin.keep", "fw-1-part6.bin~"}) {
        std::ofstream(dir / notOurs) << std::string(100, 'n');
    }
    const RecordBound bound{20, 4};
    const std::string kept = ", the oldest, to keep the record within 20 bytes and 4 files";
    const auto removed = [&](const char* name, int bytes) {
        return "removed " + (dir / name).string() + " (" + std::to_string(bytes) + " bytes)" + kept;
    };
    const auto write = [](JobRecord& record, std::uint64_t number, Bytes raw, std::vector<Item> items = {}) {
        RecordedJob job;
        job.number = number;
        job.raw = SharedBytes(std::move(raw));
        job.items = std::move(items);
        return record.Write(job);
    };
    {
        JobRecord record(dir, bound);
        EXPECT_EQ(write(record, 2, Bytes(8, 2)), std::vector<std::string>{});  // 16 bytes in 3 files
        EXPECT_EQ(write(record, 3, Bytes(8, 3)), std::vector<std::string>{removed("job-1.bin", 4)});
        EXPECT_EQ(write(record, 4, Bytes(2, 4), {FirmwarePart(6, {5, 5})}),
                  std::vector<std::string>{removed("fw-1-part6.bin", 4)});
        const std::vector<std::string> tooLarge = write(record, 5, Bytes(21, 5));
        ASSERT_EQ(tooLarge.size(), 1u);
        EXPECT_EQ(tooLarge[0], (dir / "job-5.bin").string() +
                                   " and its parts, 21 bytes in 1 files, do not fit within 20 bytes and 4 files; "
                                   "this job is not recorded");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fw-1-part6.bin~", "fw-2-part6.bin", "job-1.bin.keep", "job-2.bin",
                                               "job-3.bin", "job-4.bin", "notes.txt"}));

    // Opened again, the record counts the four files there: one more file
    // makes the oldest go.
    JobRecord again(dir, bound);
    EXPECT_EQ(again.FirstJobNumber(), 5u);
    EXPECT_EQ(write(again, 5, Bytes(1, 5)), std::vector<std::string>{removed("job-2.bin", 8)});
    EXPECT_EQ(FileBytes(dir / "job-5.bin"), Bytes(1, 5));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

// Numbering goes on after the largest number in range on disk and never
// wraps; a name out of range is passed over, said, and neither counted
// within the bound nor removed. Update numbers alike.
TEST(SimRecord, NumbersGoOnFromTheLargestInRangeAndNamesOutOfRangeArePassedOver) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::uint64_t first;
        std::vector<std::string> passed;  // sorted
        std::string update;               // the next firmware part's file
        std::vector<std::string> left;    // after a job within a bound of one file
    } cases[] = {
        {"beyond everything",
         {"job-18446744073709551615.bin", "job-40.bin", "fw-18446744073709551615-part6.bin", "fw-3-part6.bin"},
         41,
         {"fw-18446744073709551615-part6.bin", "job-18446744073709551615.bin"},
         "fw-4-part6.bin",
         {"fw-18446744073709551615-part6.bin", "fw-4-part6.bin", "job-18446744073709551615.bin"}},
        {"the largest in range", {"job-9223372036854775807.bin"}, 9223372036854775808u, {}, "fw-1-part6.bin",
         {"fw-1-part6.bin"}},
        {"just beyond, and too long to read",
         {"job-9223372036854775808.bin", "job-99999999999999999999999.bin"},
         1,
         {"job-9223372036854775808.bin", "job-99999999999999999999999.bin"},
         "fw-1-part6.bin",
         {"fw-1-part6.bin", "job-9223372036854775808.bin", "job-99999999999999999999999.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qz::testing::TempRoot root;
        const fs::path dir = root.path() / "record";
        fs::create_directories(dir);
        for (const std::string& name : c.names) std::ofstream(dir / name) << "earlier";
        JobRecord record(dir, RecordBound{1 << 20, 1});
        EXPECT_EQ(record.FirstJobNumber(), c.first);
        std::vector<std::string> notes;
        for (const std::string& name : c.passed) {
            notes.push_back((dir / name).string() +
                            " is passed over: its number is beyond 9223372036854775807, from which numbering could "
                            "not go on");
        }
        EXPECT_EQ(record.Notes(), notes);

        // A job of no bytes of its own and one firmware part: every earlier
        // file in range makes room for it.
        RecordedJob job;
        job.number = c.first;
        job.streamed = true;
        job.raw = SharedBytes(Bytes{1});
        job.items = {FirmwarePart(6, {5})};
        record.Write(job);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(fs::exists(dir / c.update));
    }
}

// A job written as it comes counts within the bound from its first byte:
// older files make room, each said; one that outgrows the whole bound, or
// finds the room held by a job still being written, is not recorded and
// its file goes; a file there already is kept.
TEST(SimRecord, AJobWrittenAsItComesKeepsWithinTheBound) {
    qz::testing::TempRoot root;
    const fs::path dir = root.path() / "record";
    fs::create_directories(dir);
    std::ofstream(dir / "job-1.bin") << "earliest";
    std::vector<std::string> said;
    const auto say = [&](const std::string& line) { said.push_back(line); };
    const std::string within = "20 bytes and 4 files";
    JobRecord record(dir, RecordBound{20, 4});

    const std::unique_ptr<JobSink> second = record.Begin(2, say);
    second->Write(Bytes(6, 2));
    second->Write(Bytes(6, 2));
    EXPECT_TRUE(said.empty()) << "12 and 8 bytes fit";
    second->Write(Bytes(1, 2));
    EXPECT_EQ(said, std::vector<std::string>{"removed " + (dir / "job-1.bin").string() +
                                             " (8 bytes), the oldest, to keep the record within " + within});

    const std::unique_ptr<JobSink> third = record.Begin(3, say);
    third->Write(Bytes(8, 3));
    third->End();
    second->End();
    EXPECT_EQ(said.back(), (dir / "job-3.bin").string() +
                               ": the record's room is taken by jobs being recorded; this job is not recorded");
    EXPECT_FALSE(fs::exists(dir / "job-3.bin"));
    EXPECT_EQ(FileBytes(dir / "job-2.bin"), Bytes(13, 2));

    const std::unique_ptr<JobSink> fourth = record.Begin(4, say);
    fourth->Write(Bytes(15, 4));
    EXPECT_EQ(said.back(), "removed " + (dir / "job-2.bin").string() +
                               " (13 bytes), the oldest, to keep the record within " + within);
    fourth->Write(Bytes(6, 4));
    fourth->End();
    EXPECT_EQ(said.back(),
              (dir / "job-4.bin").string() + ": it outgrows the record's bound of " + within + "; this job is not recorded");
    EXPECT_FALSE(fs::exists(dir / "job-4.bin"));

    std::ofstream(dir / "job-5.bin") << "theirs";
    const std::unique_ptr<JobSink> fifth = record.Begin(5, say);
    fifth->Write(Bytes(3, 5));
    fifth->End();
    EXPECT_EQ(said.back(), (dir / "job-5.bin").string() + " is there already and is kept; this one is not recorded");
    EXPECT_EQ(FileBytes(dir / "job-5.bin"), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_EQ(said.size(), 5u);

    // The room the job that did not fit held is free again.
    const std::unique_ptr<JobSink> sixth = record.Begin(6, say);
    sixth->Write(Bytes(20, 6));
    sixth->End();
    EXPECT_EQ(said.size(), 5u);
    EXPECT_EQ(FileBytes(dir / "job-6.bin"), Bytes(20, 6));
}

// The record folder and its files are the user's alone whatever the umask;
// a folder an earlier run left open to others is closed.
TEST(SimRecord, TheRecordIsPrivate) {
    qz::testing::TempRoot root;
    const mode_t previous = ::umask(022);
    const fs::path fresh = root.path() / "sim" / "record";
    const fs::path loose = root.path() / "loose";
    fs::create_directories(loose);
    fs::permissions(loose, static_cast<fs::perms>(0755));
    for (const fs::path& dir : {fresh, loose}) {
        SCOPED_TRACE(dir);
        JobRecord record(dir);
        RecordedJob job;
        job.number = 1;
        job.raw = SharedBytes(Bytes{1});
        job.items = {FirmwarePart(6, {5})};
        EXPECT_TRUE(record.Write(job).empty());
        EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
        for (const char* name : {"job-1.bin", "fw-1-part6.bin"}) {
            EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
        }
    }
    EXPECT_EQ(fs::status(root.path() / "sim").permissions(), fs::perms::owner_all);
    ::umask(previous);
}

// Whether a server accepts a connection on the socket file `path`.
bool SocketAnswers(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return answers;
}

// A socket file nobody listens on, as a simulator killed outright leaves it.
void LeaveStaleSocket(const fs::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    ::close(fd);
}

TEST(SimUsbSocket, ALiveSimulatorsSocketIsRefusedAndOnlyItsOwnIsRemoved) {
    qz::testing::TempRoot root;
    const fs::path folder = root.path() / "usb";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    const fs::path path = folder / "USB001.sock";
    Simulator first({}), second({});

    LeaveStaleSocket(path);
    ASSERT_FALSE(SocketAnswers(path));
    auto serving = std::make_unique<UsbPrinterDevice>(first, path);  // a stale file is replaced
    EXPECT_TRUE(SocketAnswers(path));

    try {
        UsbPrinterDevice refused(second, path);
        ADD_FAILURE() << "a second device took over the live socket";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::address_in_use) << e.what();
    }
    EXPECT_TRUE(SocketAnswers(path)) << "the refused device left the live socket alone";

    // The path now names another device's socket: the first one, ending,
    // leaves it.
    fs::remove(path);
    auto later = std::make_unique<UsbPrinterDevice>(second, path);
    serving.reset();
    EXPECT_TRUE(SocketAnswers(path)) << "the first device removed the later one's socket";
    later.reset();
    EXPECT_FALSE(fs::exists(path)) << "a device removes its own socket";
}

}  // namespace
}  // namespace qzsim
