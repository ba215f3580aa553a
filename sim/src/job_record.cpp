/*
 * Keeps a folder of recorded jobs and firmware parts within a bound of bytes and files. The
 * constructor scans the folder for its own job-N.bin and fw-U-partP.bin files, orders them oldest
 * first and finds where job and update numbering go on. Begin streams a job to its file through
 * Stream, which counts the file from its first byte and marks it open, so MakeRoomLocked passes
 * over it. Write stores a held job and its firmware parts in one go. Both free room by removing
 * the oldest closed files, with mutex_ guarding kept_ and keptBytes_.
 */
#include "sim/job_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <system_error>

#include "platform/private_files.h"

namespace qzsim {
namespace {

constexpr std::uint16_t kFirmwarePart = 26;
// A part's data lies after a 12-byte header and, when the item is long enough, before a 4-byte
// trailer.
constexpr std::size_t kPartHeader = 12, kPartSum = 4;

// A number read from a record file's name, or one out of range: too long
// to read, or beyond kLargestRecordNumber.
struct NameNumber {
    std::uint64_t value = 0;
    // False when the digits are there but too many or too large; the constructor then notes the
    // file instead of numbering from it.
    bool inRange = true;
};

// The number in `name` between `prefix` and the first byte after its digits
// when that byte starts `suffix`: job-12.bin gives 12, fw-3-part6.bin 3.
std::optional<NameNumber> NumberIn(const std::string& name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const char* end = std::find_if_not(first, last, [](char c) { return c >= '0' && c <= '9'; });
    // No digits, or digits not followed by the suffix, means the name is not of this kind at all,
    // so the result is nullopt rather than an out-of-range number.
    if (end == first || !std::string_view(end, last).starts_with(suffix)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(first, end, value);
    // from_chars gives result_out_of_range for more digits than uint64 holds; that and a value
    // above kLargestRecordNumber both give inRange false.
    if (error != std::errc() || stop != end || value > kLargestRecordNumber) return NameNumber{0, false};
    return NameNumber{value, true};
}

// A number in range in `name`, as NumberIn reads it.
std::optional<std::uint64_t> InRange(const std::string& name, std::string_view prefix, std::string_view suffix) {
    const auto n = NumberIn(name, prefix, suffix);
    if (!n || !n->inRange) return std::nullopt;
    return n->value;
}

// Whether `name` is one of the record's own files, exactly as the record
// names them: job-N.bin, fw-U-partP.bin, numbers in range.
bool IsRecordFile(const std::string& name) {
    // Comparing with the rebuilt name rejects leading zeros: job-012.bin reads as 12 but rebuilds
    // as job-12.bin, so it is not a record file.
    if (const auto job = InRange(name, "job-", ".bin")) return name == "job-" + std::to_string(*job) + ".bin";
    const auto update = InRange(name, "fw-", "-part");
    if (!update) return false;
    const std::string head = "fw-" + std::to_string(*update) + "-part";
    // head is rebuilt from the number read, so fw-03-part1.bin fails here as well.
    const auto part = InRange(name, head, ".bin");
    return part && name == head + std::to_string(*part) + ".bin";
}

// The job or update number in a record file's name, for the order of files
// of one time.
std::uint64_t NumberOf(const std::string& name) {
    // Job names are tried first; a name of neither kind gives 0, but IsRecordFile has already
    // excluded those.
    return InRange(name, "job-", ".bin").value_or(InRange(name, "fw-", "-part").value_or(0));
}

// Writes `bytes` to a new private file at `path`; an existing file is left
// as it is.
std::string WriteNew(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // O_EXCL makes the open fail with EEXIST on an existing file, so nothing already in the folder
    // is overwritten.
    const int fd = qz::OpenPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) {
        if (errno == EEXIST) return path.string() + " is there already and is kept; this one is not recorded";
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    std::string error;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure too, so the loop cannot spin.
        if (n <= 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    // A failed close is reported only when the writes went well, so the first error is the one
    // returned.
    if (::close(fd) != 0 && error.empty()) error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return error;
}

}  // namespace

JobRecord::JobRecord(std::filesystem::path dir, RecordBound bound) : dir_(std::move(dir)), bound_(bound) {
    std::error_code ec;
    if (!qz::MakePrivateFolders(dir_, ec)) {
        throw std::filesystem::filesystem_error("cannot make the record folder", dir_, ec);
    }
    struct Found {
        std::filesystem::file_time_type time;
        std::uint64_t number;
        Kept file;
    };
    std::vector<Found> found;
    std::uint64_t jobs = 0, updates = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        // Every name is checked against both patterns, so the highest job and update numbers seen
        // set where numbering goes on. This includes files IsRecordFile later rejects: job-012.bin
        // still raises jobs to 12.
        for (auto [prefix, suffix, highest] : {std::tuple{"job-", ".bin", &jobs}, std::tuple{"fw-", "-part", &updates}}) {
            const auto n = NumberIn(name, prefix, suffix);
            if (!n) continue;
            if (n->inRange) {
                *highest = std::max(*highest, n->value);
            } else {
                notes_.push_back(entry.path().string() + " is passed over: its number is beyond " +
                                 std::to_string(kLargestRecordNumber) + ", from which numbering could not go on");
            }
        }
        std::error_code ignored;
        // All three queries share one error code, so the test after file_size reflects that call
        // alone; a failed size counts as 0.
        if (!IsRecordFile(name) || !entry.is_regular_file(ignored)) continue;
        const auto time = entry.last_write_time(ignored);
        const std::uint64_t size = entry.file_size(ignored);
        found.push_back({time, NumberOf(name), {entry.path(), ignored ? 0 : size}});
    }
    // Oldest write time first, ties broken by number, so MakeRoomLocked, which removes from the
    // front, takes the oldest file first.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    for (Found& f : found) {
        keptBytes_ += f.file.bytes;
        kept_.push_back(std::move(f.file));
    }
    // Sorting makes the notes independent of the folder's listing order.
    std::sort(notes_.begin(), notes_.end());
    // New jobs start one past the highest number seen: job-7.bin present gives 8. updates_ holds
    // the last update used, which Write increments before use.
    firstJob_ = jobs + 1;
    updates_ = updates;
}

std::string JobRecord::BoundText() const {
    return std::to_string(bound_.bytes) + " bytes and " + std::to_string(bound_.files) + " files";
}

// Needs mutex_ held. Removes kept files from the front, oldest first, skipping those still being
// streamed, until the added bytes and files fit the bound. Returns false when only open files are
// left. A file that cannot be deleted is still dropped from the count, so each pass either erases
// one entry or returns.
bool JobRecord::MakeRoomLocked(std::uint64_t bytes, std::size_t files, std::vector<std::string>& lines) {
    auto oldest = kept_.begin();
    while (keptBytes_ + bytes > bound_.bytes || kept_.size() + files > bound_.files) {
        while (oldest != kept_.end() && oldest->open) ++oldest;
        if (oldest == kept_.end()) return false;
        std::error_code ec;
        std::filesystem::remove(oldest->path, ec);
        if (ec) {
            lines.push_back("cannot remove " + oldest->path.string() + ": " + ec.message());
        } else {
            lines.push_back("removed " + oldest->path.string() + " (" + std::to_string(oldest->bytes) +
                            " bytes), the oldest, to keep the record within " + BoundText());
        }
        keptBytes_ -= oldest->bytes;
        oldest = kept_.erase(oldest);
    }
    return true;
}

// One job-N.bin written as its bytes come. It counts within the bound from
// its first byte, so that jobs recorded side by side share the room, and is
// never removed to make room for another while it is written. A job it
// cannot hold whole is not recorded: what was written of it goes.
class JobRecord::Stream final : public JobSink {
public:
    // Reserves one file's place, at 0 bytes, before opening, so concurrent streams see it in the
    // count. The lines are said after the lock is released, so say_ never runs under mutex_.
    Stream(JobRecord& record, std::uint64_t number, std::function<void(const std::string&)> say)
        : record_(record), path_(record.dir_ / ("job-" + std::to_string(number) + ".bin")), say_(std::move(say)) {
        std::vector<std::string> lines;
        {
            std::lock_guard lock(record_.mutex_);
            if (record_.MakeRoomLocked(0, 1, lines)) {
                // Placed at the end, as the newest, and marked open, so MakeRoomLocked leaves it
                // alone until End.
                entry_ = record_.kept_.insert(record_.kept_.end(), Kept{path_, 0, true});
                counted_ = true;
            }
        }
        Say(lines);
        if (!counted_) {
            Say({path_.string() + ": the record's room is taken by jobs being recorded; this job is not recorded"});
            return;
        }
        // On failure fd_ stays negative, which makes Write and End do nothing.
        fd_ = qz::OpenPrivateFile(path_, O_WRONLY | O_CREAT | O_EXCL);
        if (fd_ < 0) {
            const int error = errno;
            // The reserved place is given back, so a file never written takes no room.
            Forget();
            Say({error == EEXIST ? path_.string() + " is there already and is kept; this one is not recorded"
                                 : "cannot write " + path_.string() + ": " + std::strerror(error)});
        }
    }
    // The destructor goes through End, so a stream dropped without End still closes its file and
    // clears its open mark.
    ~Stream() override { End(); }

    void Write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0) return;
        std::vector<std::string> lines;
        bool outgrown = false, fits = false;
        {
            std::lock_guard lock(record_.mutex_);
            // A job whose own bytes would pass the whole byte bound can never fit, so it is
            // dropped rather than evicting everything else. With a 1000-byte bound, 900 bytes
            // written plus a 200-byte piece is outgrown.
            outgrown = entry_->bytes + bytes.size() > record_.bound_.bytes;
            if (!outgrown && record_.MakeRoomLocked(bytes.size(), 0, lines)) {
                // Room is counted before the bytes are written, so other writers already see it
                // taken.
                entry_->bytes += bytes.size();
                record_.keptBytes_ += bytes.size();
                fits = true;
            }
        }
        Say(lines);
        if (!fits) {
            Abandon(outgrown ? "it outgrows the record's bound of " + record_.BoundText()
                             : "the record's room is taken by jobs being recorded");
            return;
        }
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A write of 0 bytes has no errno of its own and is reported as EIO.
                Abandon(std::string("cannot write it: ") + std::strerror(n < 0 ? errno : EIO));
                return;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
    }

    void End() override {
        if (fd_ < 0) return;
        // A failed close is handled like a failed write: the file is removed and taken out of the
        // count.
        if (::close(fd_) != 0) {
            const int error = errno;
            fd_ = -1;
            Abandon(std::string("cannot write it: ") + std::strerror(error));
            return;
        }
        fd_ = -1;
        std::lock_guard lock(record_.mutex_);
        // Only from here on may MakeRoomLocked remove this file for room.
        entry_->open = false;
    }

private:
    void Say(const std::vector<std::string>& lines) const {
        for (const std::string& line : lines) say_(line);
    }
    // Takes the file out of the record's count.
    void Forget() {
        // counted_ makes Forget do nothing after the first call, so entry_ is never erased twice.
        if (!counted_) return;
        std::lock_guard lock(record_.mutex_);
        record_.keptBytes_ -= entry_->bytes;
        record_.kept_.erase(entry_);
        counted_ = false;
    }
    void Abandon(const std::string& why) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        std::error_code ignored;
        // The partial file is deleted before its count is dropped, so its bytes stay counted until
        // they are gone.
        std::filesystem::remove(path_, ignored);
        Forget();
        Say({path_.string() + ": " + why + "; this job is not recorded"});
    }

    JobRecord& record_;
    std::filesystem::path path_;
    std::function<void(const std::string&)> say_;
    // Meaningful only while counted_ is true. std::list iterators survive inserts and erases of
    // other entries, so MakeRoomLocked removing other files leaves it valid.
    std::list<Kept>::iterator entry_;
    bool counted_ = false;
    int fd_ = -1;
};

std::unique_ptr<JobSink> JobRecord::Begin(std::uint64_t number, std::function<void(const std::string&)> say) {
    return std::make_unique<Stream>(*this, number, std::move(say));
}

// Writes a held job's bytes, unless the job was streamed, and each firmware part's data as
// fw-U-partP.bin. All files are checked against the bound together, and messages are returned
// rather than said.
std::vector<std::string> JobRecord::Write(const RecordedJob& job) {
    std::vector<std::string> lines;
    if (job.raw.empty()) return lines;
    struct File {
        std::string name;
        std::span<const std::uint8_t> bytes;
    };
    const std::string jobName = "job-" + std::to_string(job.number) + ".bin";
    std::vector<File> files;
    if (!job.streamed) files.push_back({jobName, std::span(job.raw.data(), job.raw.size())});
    std::uint64_t update = 0;
    for (const Item& item : job.items) {
        if (item.code != kFirmwarePart) continue;
        // One update number per job, taken at its first part, so all its parts share U. updates_
        // advances even if the job then does not fit.
        if (update == 0) update = ++updates_;
        // The last 4 bytes are trimmed only when the item holds a header and a trailer. A 20-byte
        // item gives bytes 12-15, a 14-byte item bytes 12-13, and 12 bytes or fewer give nothing.
        const std::size_t end = item.data.size() >= kPartHeader + kPartSum ? item.data.size() - kPartSum : item.data.size();
        const std::span<const std::uint8_t> data =
            end > kPartHeader ? std::span(item.data.data() + kPartHeader, end - kPartHeader) : std::span<const std::uint8_t>();
        // P is the item's first byte, or 0 for an empty item. Two parts with the same P in one job
        // share a name, and WriteNew keeps only the first.
        files.push_back({"fw-" + std::to_string(update) + "-part" + std::to_string(item.data.empty() ? 0 : item.data[0]) + ".bin",
                         data});
    }
    std::uint64_t bytes = 0;
    for (const File& file : files) bytes += file.bytes.size();

    // A streamed job without firmware parts has nothing left to write here.
    if (files.empty()) return lines;
    std::lock_guard lock(mutex_);
    // A job that would not fit even an empty record is refused before anything is removed for it.
    if (bytes > bound_.bytes || files.size() > bound_.files) {
        lines.push_back((dir_ / jobName).string() + " and its parts, " + std::to_string(bytes) + " bytes in " +
                        std::to_string(files.size()) + " files, do not fit within " + BoundText() +
                        "; this job is not recorded");
        return lines;
    }
    if (!MakeRoomLocked(bytes, files.size(), lines)) {
        lines.push_back((dir_ / jobName).string() + ": the record's room is taken by jobs being recorded; this job is not recorded");
        return lines;
    }
    for (const File& file : files) {
        const std::filesystem::path path = dir_ / file.name;
        // A file that fails is skipped and not counted, though room was made for it; the other
        // files are still written.
        if (std::string error = WriteNew(path, file.bytes); !error.empty()) {
            lines.push_back(std::move(error));
            continue;
        }
        // Appended as the newest, so every file kept before it is removed first.
        kept_.push_back({path, file.bytes.size()});
        keptBytes_ += file.bytes.size();
    }
    return lines;
}

}  // namespace qzsim
