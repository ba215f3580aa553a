#include "sim/job_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>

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

// Writes `bytes` to a new file at `path`; an existing file is left as it is.
std::string WriteNew(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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

JobRecord::JobRecord(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    std::uint64_t jobs = 0, updates = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        if (const auto n = NumberIn(name, "job-", ".bin")) jobs = std::max(jobs, *n);
        if (const auto n = NumberIn(name, "fw-", "-part")) updates = std::max(updates, *n);
    }
    firstJob_ = jobs + 1;
    updates_ = updates;
}

std::vector<std::string> JobRecord::Write(const RecordedJob& job) {
    std::vector<std::string> errors;
    auto write = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
        std::string error = WriteNew(dir_ / name, bytes);
        if (!error.empty()) errors.push_back(std::move(error));
    };
    if (job.raw.empty()) return errors;
    write("job-" + std::to_string(job.number) + ".bin", std::span(job.raw.data(), job.raw.size()));
    std::uint64_t update = 0;
    for (const Item& item : job.items) {
        if (item.code != kFirmwarePart) continue;
        if (update == 0) update = ++updates_;
        const std::size_t end = item.data.size() >= kPartHeader + kPartSum ? item.data.size() - kPartSum : item.data.size();
        const std::span<const std::uint8_t> data =
            end > kPartHeader ? std::span(item.data.data() + kPartHeader, end - kPartHeader) : std::span<const std::uint8_t>();
        write("fw-" + std::to_string(update) + "-part" + std::to_string(item.data.empty() ? 0 : item.data[0]) + ".bin",
              data);
    }
    return errors;
}

}  // namespace qzsim
