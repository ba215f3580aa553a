// qztestprint: the maintenance program's test-print jobs and pictures.
//
//   qztestprint --list               id, name, panel text and inks of every job
//   qztestprint --image ID FILE      the job's pattern as PPM
//   qztestprint --settings ID FILE   the qzraster settings that print it
//   qztestprint --picture ID FILE    a page picture as PNG
//   qztestprint --help               the usage and what each option does
//
// Exit status: 0 written; 1 the file could not be written; 2 usage.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "testprint/testprint_patterns.h"

namespace {

constexpr char kUsage[] =
    "usage: qztestprint --list | --image ID FILE | --settings ID FILE | --picture ID FILE | --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::printf(
        "%s"
        "\n"
        "The maintenance program's test-print jobs and page pictures.\n"
        "\n"
        "  --list               id, name, panel text and inks of every job\n"
        "  --image ID FILE      the job's pattern as PPM\n"
        "  --settings ID FILE   the qzraster settings that print it\n"
        "  --picture ID FILE    a page picture as PNG\n"
        "\n"
        "Exit status: 0 written; 1 the file could not be written; 2 usage.\n",
        kUsage);
    return 0;
}

bool ParseId(std::string_view text, int& id) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    return ec == std::errc() && end == text.data() + text.size();
}

// Writes through `write` into `path`, replacing it whole or not at all; 0 or 1.
template <typename Write>
int WriteFile(const char* path, Write write) {
    qz::ReplacementFile file(path);
    std::FILE* out = file.isOpen() ? file.stream() : nullptr;
    if (out == nullptr) {
        std::fprintf(stderr, "qztestprint: cannot open %s\n", path);
        return 1;
    }
    std::string error = write(out);
    if (error.empty() && !file.Commit()) error = "cannot write the file";
    if (!error.empty()) {
        std::fprintf(stderr, "qztestprint: %s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace testprint;
    if (argc == 2 && std::string_view(argv[1]) == "--help") return Help();
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const TestPrintJob& job : Jobs()) {
            std::printf("%d %.*s \"%.*s\" %.*s\n", job.id, static_cast<int>(job.name.size()), job.name.data(),
                        static_cast<int>(job.panelText.size()), job.panelText.data(),
                        static_cast<int>(InkName(job.inks).size()), InkName(job.inks).data());
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 4) return Usage();
    const std::string_view mode = argv[1];
    int id = 0;
    if (!ParseId(argv[2], id)) return Usage();
    if (mode == "--picture") {
        if (!HasPicture(id)) {
            std::fprintf(stderr, "qztestprint: no picture %d\n", id);
            return 2;
        }
        return WriteFile(argv[3], [&](std::FILE* out) { return WritePng(Picture(id), out); });
    }
    const TestPrintJob* job = FindJob(id);
    if (job == nullptr || (mode != "--image" && mode != "--settings")) {
        if (job == nullptr) std::fprintf(stderr, "qztestprint: no test-print job %d\n", id);
        return Usage();
    }
    const Image image = JobImage(*job);
    if (mode == "--image") {
        return WriteFile(argv[3], [&](std::FILE* out) { return WritePpm(image, out); });
    }
    return WriteFile(argv[3], [&](std::FILE* out) {
        const std::string text = JobSettings(*job, image);
        return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? std::string()
                                                                              : std::string("cannot write");
    });
}
