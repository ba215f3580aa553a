// qzdump: lists the records of a job file and checks a print job.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "jobdump/jobdump.h"
#include "platform/fileops.h"
#include "platform/replace_file.h"

namespace {

// The two-line synopsis, printed to standard error with exit 2 on every usage error.
constexpr const char* kUsage = "usage: qzdump [--help] [--hex] [--brief] [--check] [--preview-png OUT] FILE\n"
    "       qzdump --stable FILE\n";

// Printed to standard output by --help, which exits 0; it repeats the synopsis before the full
// description of the listing, the checks and the exit codes.
constexpr const char* kHelp =
    "usage: qzdump [--help] [--hex] [--brief] [--check] [--preview-png OUT] FILE\n"
    "       qzdump --stable FILE\n"
    "\n"
    "Lists the records of a job file, one line each: the offset (decimal),\n"
    "the kind and its fields. FILE '-' reads standard input.\n"
    "\n"
    "A transfer file (.ymtr: it begins with \"##\" and two zero bytes) lists\n"
    "its header, then each LF and mask record; a mask record shows its line,\n"
    "left, right, the span between them, its data length n, raw or packbits\n"
    "and the length the data decodes to. A record that the image library's\n"
    "reader refuses ends the listing with 'error OFFSET text (reader code N)'.\n"
    "With --check a transfer file is checked instead for\n"
    "  T1 header length 8, bytes 12-15 zero, width 1 to 65531\n"
    "  T2 LF records of length 8 ending in six zeros; mask records padded\n"
    "     with zeros to a multiple of 4\n"
    "  T3 the lines in increasing order\n"
    "  T4 every span holding ink, neither beginning nor ending with 255\n"
    "\n"
    "  --hex     show each payload under its line, 32 bytes a line\n"
    "  --brief   hide the LF, raster, compress and checksum records inside\n"
    "            graphics blocks; each graphics-end line counts them\n"
    "  --check   check a print job and list each failure as\n"
    "            'check OFFSET Cn text', then 'check ok' or 'check failed N';\n"
    "            a request or a status request (job type C or D) prints\n"
    "            'check skipped'\n"
    "              C1 2432 zero bytes, then a print job's start command\n"
    "                 (code 0x0c, job type P)\n"
    "              C2 every record at a multiple of 4, padded with zeros\n"
    "              C3 blocks balanced; LF, raster, compress only inside blocks;\n"
    "                 block and layer counts as the start command says\n"
    "              C4 one stream directory after the last block, matching the\n"
    "                 blocks (header, bytes, first line, LF count); each\n"
    "                 graphics end naming its block's first line: the LF line\n"
    "                 before its first raster record, or its first LF line\n"
    "                 where the alternative flag may have dropped planes (its\n"
    "                 first raster record of an alternative code, or none)\n"
    "              C5 end stamp = start stamp; trailer = end - directory offset\n"
    "              C6 only zeros after the end; padded to 2048 and 2048 more\n"
    "              C7 preview before the first block (output target 1) or\n"
    "                 last before the end command (output target 2)\n"
    "              C8 in verify mode (a checksum after the start command) a\n"
    "                 checksum after each record the writer counts, numbered\n"
    "                 from 1 on each stream and carrying the record's word\n"
    "                 sum; none after the others\n"
    "              C9 the job header: the platen, print count, driver\n"
    "                 settings (1-3), output target, driver version and PC\n"
    "                 information commands once each, the other header\n"
    "                 commands at most once, all before the first block\n"
    "              C10 only commands of the language, each at its size: the\n"
    "                 fixed sizes whole, raster commands at least their 4-byte\n"
    "                 prefix, platen name 1-32 bytes, job name 2-128 ending in\n"
    "                 a zero byte\n"
    "              C11 every byte the language fixes at its value: zero where\n"
    "                 a command holds nothing, and the constants of its layout\n"
    "              C12 every raster command's data decodes in the compression\n"
    "                 its block's last compress command names (0 raw,\n"
    "                 1 PackBits, 2 deflate), to at most a line's 16384 bytes\n"
    "              C13 output target 0, 1 or 2, as the output target command\n"
    "                 says\n"
    "            A page whose print mode leaves no block is, at output\n"
    "            target 1, the job header alone: a start command of no\n"
    "            blocks and no end command, padding or preview.\n"
    "\n"
    "  --preview-png OUT\n"
    "            also write the payload of the first preview command (the\n"
    "            job's PNG thumbnail) to the file OUT; a job without one is\n"
    "            reported and OUT is not written\n"
    "\n"
    "  --stable  the listing for comparing jobs: one line per record with\n"
    "            its index, command, size and the record in hex (32 bytes or\n"
    "            less) or its SHA-256, no offsets; the preview as its decoded\n"
    "            size and a hash of its pixels; the end command's trailer size\n"
    "            and the closing padding as 'ok' or 'wrong'; then the checks\n"
    "\n"
    "Exit status: 0 listed (and checked), 1 a check failed or there is no\n"
    "preview for --preview-png, 2 usage, an unreadable file or OUT not\n"
    "written, 3 a framing error (a byte that starts no record, or a\n"
    "record cut short, or a transfer record the reader refuses; the listing\n"
    "ends with 'error OFFSET text').\n";

// Writes `bytes` under a temporary name beside `path`, then renames it.
bool WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    // Opening, writing every byte and committing must all succeed; the first failure skips the
    // rest and reports errno's text.
    qz::ReplacementFile file(path);
    if (!file.isOpen() || !qz::WriteAll(file.fd(), bytes.data(), bytes.size()) || !file.Commit()) {
        // errno is saved at once so that the stream output below cannot change it before strerror
        // reads it.
        const int error = errno;
        std::cerr << "qzdump: " << path << ": " << std::strerror(error) << '\n';
        return false;
    }
    return true;
}

// Every usage error goes through here, so they all print the synopsis and give exit status 2.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// Arguments are taken in order. The chosen lister then reads standard input or the named file, and
// the status it returns becomes the exit status. The --preview-png handling can raise that status
// to 1 or 2.
int main(int argc, char** argv) {
    jobdump::DumpOptions options;
    const char* path = nullptr;
    const char* previewPath = nullptr;
    std::vector<std::uint8_t> preview;
    bool previewFound = false;
    bool stable = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // --help ends parsing wherever it appears, unless an earlier argument has already returned
        // with the usage text.
        if (arg == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--hex") {
            options.hex = true;
        } else if (arg == "--brief") {
            options.brief = true;
        } else if (arg == "--stable") {
            stable = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--preview-png") {
            // The argument after --preview-png is always taken as OUT, even when it begins with
            // '-'.
            if (i + 1 >= argc) {
                std::cerr << "qzdump: --preview-png needs a file name\n";
                return Usage();
            }
            previewPath = argv[++i];
            // Both pointers aim at main's own locals, which stay alive through the listing; after
            // it, main reads them to decide whether to write OUT.
            options.preview = &preview;
            options.previewFound = &previewFound;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "qzdump: unknown option '" << arg << "'\n";
            return Usage();
        } else if (path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return Usage();
    // --stable must stand alone with FILE. Any of --hex, --brief, --check or --preview-png beside
    // it gives exit 2.
    if (stable && (options.hex || options.brief || options.check || previewPath)) {
        std::cerr << "qzdump: --stable takes no other option\n";
        return Usage();
    }
    // One call for both sources, so standard input and a named file are listed the same way.
    const auto list = [&](std::istream& in) {
        return stable ? jobdump::ListJobStable(in, std::cout) : jobdump::DumpJob(in, std::cout, options);
    };

    // Unsyncing the C and C++ streams lets the listing be buffered; it comes before any output on
    // the listing path.
    std::ios::sync_with_stdio(false);
    jobdump::DumpStatus status;
    if (std::string_view(path) == "-") {
        status = list(std::cin);
    } else {
        std::error_code ec;
        // The directory check comes first because opening a directory as a stream may succeed and
        // only fail on reading. With the error code the check cannot throw, and when it fails the
        // open below reports the problem instead.
        if (std::filesystem::is_directory(path, ec)) {
            std::cerr << "qzdump: " << path << ": " << std::strerror(EISDIR) << '\n';
            return 2;
        }
        // Binary mode keeps every byte as it is, since offsets and payloads are byte-exact.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::cerr << "qzdump: " << path << ": " << std::strerror(errno) << '\n';
            return 2;
        }
        status = list(file);
    }
    // Flushing here puts the whole listing out before the messages to standard error that follow,
    // so the two keep their order on one terminal.
    std::cout.flush();
    if (status == jobdump::DumpStatus::kUnreadable) {
        std::cerr << "qzdump: " << path << ": read error\n";
    }
    // After a read error the preview is neither looked for nor written, so that error is not
    // followed by a misleading "no preview" report.
    if (previewPath && status != jobdump::DumpStatus::kUnreadable) {
        if (!previewFound) {
            std::cerr << "qzdump: " << path << ": no preview command; " << previewPath << " not written\n";
            // A missing preview turns an otherwise good run into exit 1, while a failed check or a
            // framing error keeps its own status. OUT is left untouched in both cases.
            return status == jobdump::DumpStatus::kOk ? 1 : static_cast<int>(status);
        }
        // A preview that cannot be written gives exit 2, whatever the listing's status was.
        if (!WriteFile(previewPath, preview)) return 2;
    }
    return static_cast<int>(status);
}
