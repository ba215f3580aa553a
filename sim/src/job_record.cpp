#include "sim/job_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>

#include "platform/private_files.h"

namespace qzsim {
namespace {

constexpr std::uint16_t kFirmwarePart = 26;
constexpr std::size_t kPartHeader = 12, kPartSum = 4;

// The number in `name` between `prefix` and the first byte after its digits
// when that byte starts `suffix`: job-12.bin gives 12, fw-3-part6.bin 3.
std::optional<std::uint64_t> NumberIn(const std::string& name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || !std::string_view(end, last).starts_with(suffix)) return std::nullopt;
    return value;
}

// Whether `name` is one of the record's own files, exactly as the record
// names them: job-N.bin, fw-U-partP.bin.
bool IsRecordFile(const std::string& name) {
    if (const auto job = NumberIn(name, "job-", ".bin")) return name == "job-" + std::to_string(*job) + ".bin";
    const auto update = NumberIn(name, "fw-", "-part");
    if (!update) return false;
    const std::string head = "fw-" + std::to_string(*update) + "-part";
    const auto part = NumberIn(name, head, ".bin");
    return part && name == head + std::to_string(*part) + ".bin";
}

// The job or update number in a record file's name, for the order of files
// of one time.
std::uint64_t NumberOf(const std::string& name) {
    return NumberIn(name, "job-", ".bin").value_or(NumberIn(name, "fw-", "-part").value_or(0));
}

// Writes `bytes` to a new private file at `path`; an existing file is left
// as it is.
std::string WriteNew(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = qz::OpenPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) {
        if (errno == EEXIST) return path.string() + " is there already and is kept; this one is not recorded";
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    std::string error;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            break;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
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
        if (const auto n = NumberIn(name, "job-", ".bin")) jobs = std::max(jobs, *n);
        if (const auto n = NumberIn(name, "fw-", "-part")) updates = std::max(updates, *n);
        std::error_code ignored;
        if (!IsRecordFile(name) || !entry.is_regular_file(ignored)) continue;
        const auto time = entry.last_write_time(ignored);
        const std::uint64_t size = entry.file_size(ignored);
        found.push_back({time, NumberOf(name), {entry.path(), ignored ? 0 : size}});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    for (Found& f : found) {
        keptBytes_ += f.file.bytes;
        kept_.push_back(std::move(f.file));
    }
    firstJob_ = jobs + 1;
    updates_ = updates;
}

std::vector<std::string> JobRecord::Write(const RecordedJob& job) {
    std::vector<std::string> lines;
    if (job.raw.empty()) return lines;
    struct File {
        std::string name;
        std::span<const std::uint8_t> bytes;
    };
    const std::string jobName = "job-" + std::to_string(job.number) + ".bin";
    std::vector<File> files{{jobName, std::span(job.raw.data(), job.raw.size())}};
    std::uint64_t update = 0;
    for (const Item& item : job.items) {
        if (item.code != kFirmwarePart) continue;
        if (update == 0) update = ++updates_;
        const std::size_t end = item.data.size() >= kPartHeader + kPartSum ? item.data.size() - kPartSum : item.data.size();
        const std::span<const std::uint8_t> data =
            end > kPartHeader ? std::span(item.data.data() + kPartHeader, end - kPartHeader) : std::span<const std::uint8_t>();
        files.push_back({"fw-" + std::to_string(update) + "-part" + std::to_string(item.data.empty() ? 0 : item.data[0]) + ".bin",
                         data});
    }
    std::uint64_t bytes = 0;
    for (const File& file : files) bytes += file.bytes.size();

    const std::string bound = std::to_string(bound_.bytes) + " bytes and " + std::to_string(bound_.files) + " files";
    std::lock_guard lock(mutex_);
    if (bytes > bound_.bytes || files.size() > bound_.files) {
        lines.push_back((dir_ / jobName).string() + " and its parts, " + std::to_string(bytes) + " bytes in " +
                        std::to_string(files.size()) + " files, do not fit within " + bound +
                        "; this job is not recorded");
        return lines;
    }
    while (!kept_.empty() && (keptBytes_ + bytes > bound_.bytes || kept_.size() + files.size() > bound_.files)) {
        const Kept oldest = std::move(kept_.front());
        kept_.pop_front();
        keptBytes_ -= oldest.bytes;
        std::error_code ec;
        std::filesystem::remove(oldest.path, ec);
        if (ec) {
            lines.push_back("cannot remove " + oldest.path.string() + ": " + ec.message());
        } else {
            lines.push_back("removed " + oldest.path.string() + " (" + std::to_string(oldest.bytes) +
                            " bytes), the oldest, to keep the record within " + bound);
        }
    }
    for (const File& file : files) {
        const std::filesystem::path path = dir_ / file.name;
        if (std::string error = WriteNew(path, file.bytes); !error.empty()) {
            lines.push_back(std::move(error));
            continue;
        }
        kept_.push_back({path, file.bytes.size()});
        keptBytes_ += file.bytes.size();
    }
    return lines;
}

}  // namespace qzsim
