// qzmessage: hands one message to the running messenger, by hand.
//
//   qzmessage error TEXT            the text in an error box
//   qzmessage preview FILE [NAME]   FILE in the viewer, then the offer to save
//                                   it (as NAME, default FILE's name); FILE is
//                                   copied to a temporary file first, which
//                                   the messenger deletes
//
//   qzmessage --help                the usage and what each command does
//
// Returns once the messenger has answered. Exit status: 0 shown, 1 no
// messenger runs, 2 any failure.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "messenger/protocol.h"
#include "platform/fileops.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using namespace qz::messenger;

namespace {

constexpr char kUsage[] =
    "usage: qzmessage error TEXT\n"
    "       qzmessage preview FILE [NAME]\n"
    "       qzmessage --help\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::printf(
        "%s"
        "\n"
        "Hands one message to the running messenger (statusmsg) and returns once\n"
        "it has answered.\n"
        "\n"
        "  error TEXT            the text in an error box\n"
        "  preview FILE [NAME]   FILE in the viewer, then the offer to save it (as\n"
        "                        NAME, default FILE's name); FILE is copied to a\n"
        "                        temporary file first, which the messenger deletes\n"
        "\n"
        "Exit status: 0 shown, 1 no messenger runs, 2 any failure.\n",
        kUsage);
    return 0;
}

// UTF-8 as the messenger's ANSI text; nullopt when a character has no ANSI
// form (a path would then name another file).
std::optional<std::string> Ansi(std::string_view utf8) {
    const std::u16string wide = qz::Utf8ToUtf16(utf8);
    std::string ansi = qz::Utf16ToAnsi(wide);
    if (qz::AnsiToUtf16(ansi) != wide) return std::nullopt;
    return ansi;
}

int Report(SendResult result, const std::string& problem) {
    switch (result) {
        case SendResult::Shown:
            return 0;
        case SendResult::NoMessenger:
            std::fputs("qzmessage: no messenger runs\n", stderr);
            return 1;
        case SendResult::WriteFailed:
            std::fprintf(stderr, "qzmessage: the message could not be handed over: %s\n", problem.c_str());
            return 2;
        case SendResult::MessengerGone:
            std::fputs("qzmessage: the messenger ended before it answered\n", stderr);
            return 2;
    }
    return 2;
}

int SendError(const char* text) {
    std::string problem;
    const SendResult result = SendToMessenger(MakeErrorRecord(qz::Utf16ToAnsi(qz::Utf8ToUtf16(text))), &problem);
    return Report(result, problem);
}

int SendPreview(const char* file, const char* name) {
    std::error_code ec;
    std::string temp = (fs::temp_directory_path(ec) / "qzk8n-preview-XXXXXX.tmp").native();
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) {
        std::perror("qzmessage: temporary file");
        return 2;
    }
    ::close(fd);
    const std::u16string tempWide = qz::Utf8ToUtf16(temp);
    if (!win::CopyFileW(qz::Utf8ToUtf16(file).c_str(), tempWide.c_str(), 0)) {
        std::fprintf(stderr, "qzmessage: cannot read '%s' (error %u)\n", file, win::GetLastError());
        ::unlink(temp.c_str());
        return 2;
    }
    const std::optional<std::string> tempAnsi = Ansi(temp);
    const std::optional<std::string> suggested =
        Ansi(name != nullptr ? std::string(name) : fs::path(file).filename().native());
    std::optional<MESSENGER_DATA> record;
    if (tempAnsi && suggested) {
        record = MakeOpenFileRecord({*tempAnsi, *suggested,
                                     "The print file viewer could not be loaded.",
                                     "The print file could not be saved.",
                                     "The temporary print file could not be deleted.",
                                     "The Save As dialog could not be opened."});
    }
    if (!record) {
        std::fputs("qzmessage: the names do not fit the message\n", stderr);
        ::unlink(temp.c_str());
        return 2;
    }
    std::string problem;
    const SendResult result = SendToMessenger(*record, &problem);
    // Unless the messenger took it, the temporary copy is this program's to remove.
    if (result != SendResult::Shown) ::unlink(temp.c_str());
    return Report(result, problem);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") return Help();
    if (argc < 3) return Usage();
    const std::string_view verb = argv[1];
    if (verb == "error" && argc == 3) return SendError(argv[2]);
    if (verb == "preview" && (argc == 3 || argc == 4)) {
        return SendPreview(argv[2], argc == 4 ? argv[3] : nullptr);
    }
    return Usage();
}
