// history.jsonl: its lines, appending and bounding it, reading it with the
// records the state holds that it does not yet.
#include "history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

#include "platform/text.h"
#include "platform/text_bounds.h"
#include "spool_files.h"
#include "state_file.h"

namespace qz::spooler {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Reads the file open as `fd` from `offset` to its end, closing it; throws
// StoreError naming `path` when a read fails.
std::string ReadFrom(int fd, const fs::path& path, off_t offset) {
    std::string text;
    ReadPieces(fd, path, offset, [&](const char* piece, std::size_t size) { text.append(piece, size); });
    ::close(fd);
    return text;
}

// The numbers of lines of a text, asked in the order of the lines.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}
    // The number (from 1) of `line`, a view into the text after the last one asked.
    std::size_t LineOf(std::string_view line) {
        const auto at = static_cast<std::size_t>(line.data() - text_.data());
        number_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                                       text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        counted_ = at;
        return number_;
    }

private:
    std::string_view text_;
    std::size_t counted_ = 0;
    std::size_t number_ = 1;
};

}  // namespace

std::string HistoryLine(const HistoryEntry& e, std::uint64_t key) {
    const json j = {{"id", e.id},         {"printer", U8(e.printer)}, {"document", U8(e.document)},
                    {"bytes", e.bytes},   {"status", e.status},       {"controls", e.controls},
                    {"output", U8(e.output)}, {"error", e.error},     {"key", key}};
    return j.dump();
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line, std::string* problem) {
    try {
        if (std::string bounds = JsonBoundsProblem(line); !bounds.empty()) throw std::length_error(bounds);
        return HistoryFrom(json::parse(line));
    } catch (const std::exception& e) {
        if (problem != nullptr) *problem = ShortMessage(e.what());
        return std::nullopt;
    }
}

std::vector<std::string_view> LastLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t end = text.size();
    while (end > 0 && lines.size() < count) {
        const std::size_t cut = text.rfind('\n', end - 1);
        const std::size_t start = cut == std::string_view::npos ? 0 : cut + 1;
        if (end > start) lines.push_back(text.substr(start, end - start));
        end = cut == std::string_view::npos ? 0 : cut;
    }
    return {lines.rbegin(), lines.rend()};
}

std::string HistoryText(std::size_t bytes) {
    const fs::path path = HistoryFile();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        ThrowSpoolFailure(path, "read", errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowSpoolFailure(path, "read", error);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        ThrowSpoolFailure(path, "read", EISDIR);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (bytes >= size) return ReadFrom(fd, path, 0);
    // From the byte before the tail: a line that starts exactly there is
    // seen whole, the one cut by the start is dropped.
    std::string text = ReadFrom(fd, path, static_cast<off_t>(size - bytes - 1));
    const std::size_t first = text.find('\n');
    return first == std::string::npos ? std::string() : text.substr(first + 1);
}

void AppendHistoryLines(const std::vector<std::string>& lines) {
    // The lines are appended; only a file of twice the records kept is
    // replaced by its last ones, so an append does not rewrite the whole
    // history. Counting the records reads the file through a small buffer.
    const fs::path path = HistoryFile();
    std::string records;
    for (const std::string& line : lines) records += line + '\n';
    const int fd = files::Create(path, O_RDWR);
    if (fd < 0) ThrowSpoolFailure(path, "open", errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        ThrowSpoolFailure(path, "write", error);
    }
    std::size_t size = 0;
    std::size_t count = 0;
    char last = '\n';
    ReadPieces(fd, path, 0, [&](const char* piece, std::size_t n) {
        count += static_cast<std::size_t>(std::count(piece, piece + n, '\n'));
        size += n;
        last = piece[n - 1];
    });
    // A record the disk did not take whole has no line break: it counts, and
    // the new ones start on a line of their own.
    const bool cut = last != '\n';
    if (count + (cut ? 1 : 0) + lines.size() <= 2 * kHistoryLimit) {
        if (cut) records.insert(records.begin(), '\n');
        // With the sync setting the records are on the disk before their
        // ends may leave the state.
        if (!files::WriteAll(fd, records, static_cast<off_t>(size)) || (SyncChanges() && files::Sync(fd) != 0)) {
            const int error = errno;
            if (files::Truncate(fd, static_cast<off_t>(size)) != 0) {
                // Left cut: the next record starts on a line of its own.
            }
            ::close(fd);
            ThrowSpoolFailure(path, "write", error);
        }
        if (::close(fd) != 0) ThrowSpoolFailure(path, "write", errno);
        // A history made by this append has its name on the disk too.
        if (SyncChanges() && size == 0) SyncSpoolFolder(path.parent_path());
        return;
    }
    ::close(fd);
    std::string kept;
    const std::string text = HistoryText();
    const std::size_t keep = lines.size() >= kHistoryLimit ? 0 : kHistoryLimit - lines.size();
    for (const std::string_view line : LastLines(text, keep)) {
        kept.append(line);
        kept += '\n';
    }
    if (!files::Replace(path, kept + records, true)) ThrowSpoolFailure(path, "write", errno);
    SyncSpoolFolder(path.parent_path());
}

std::vector<HistoryEntry> ReadHistory() {
    std::vector<HistoryEntry> out;
    Update([&](State& state) {
        const std::string text = HistoryText();
        const std::vector<std::string_view> lines = LastLines(text, kHistoryLimit + state.ends.size());
        const std::unordered_set<std::string_view> held(lines.begin(), lines.end());
        const std::size_t skip = lines.size() > kHistoryLimit ? lines.size() - kHistoryLimit : 0;
        // A damaged line is named by its number and left in the file (the
        // bound takes it away in its time); the others still count.
        LineCounter counter(text);
        for (std::size_t k = skip; k < lines.size(); ++k) {
            std::string problem;
            if (auto entry = ParseHistoryLine(lines[k], &problem)) {
                out.push_back(std::move(*entry));
            } else {
                NoteSpoolNotice("spool folder " + HistoryFile().parent_path().native() + ": history.jsonl line " +
                                std::to_string(counter.LineOf(lines[k])) + " is damaged (" + problem +
                                "); its record is not shown");
            }
        }
        for (const JobEnd& end : state.ends) {
            if (end.record && !held.contains(HistoryLine(*end.record, end.key))) out.push_back(*end.record);
        }
        if (out.size() > kHistoryLimit) out.erase(out.begin(), out.end() - kHistoryLimit);
        return false;
    });
    return out;
}

}  // namespace qz::spooler
