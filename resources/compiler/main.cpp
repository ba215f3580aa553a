// qzrc: the resource compiler.
//
//   qzrc --module NAME --output FILE.cpp [--strings LANGID.txt ...]
//        [--dialogs ID.json ...] [--bitmaps ID.png ...] [--icons ID.png ...]
//        [--ymp ID-OR-NAME.ext ...]
//
// Compiles a module's resource sources into one C++ source. Every fault in
// the sources is reported as "file:line: error: ..." on stderr; then nothing
// is written (a previous output is removed) and the exit status is 1. Usage
// errors exit with 2.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cpp_writer.h"
#include "diagnostics.h"
#include "dialog_source.h"
#include "image_source.h"
#include "platform/replace_file.h"
#include "platform/resources.h"
#include "resource_set.h"
#include "string_blocks.h"
#include "string_checks.h"
#include "string_table.h"
#include "ymp_source.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::string module;
    fs::path output;
    std::vector<fs::path> strings;
    std::vector<fs::path> dialogs;
    std::vector<fs::path> bitmaps;
    std::vector<fs::path> icons;
    std::vector<fs::path> ymp;
};

void PrintUsage() {
    std::cerr << "usage: qzrc --module NAME --output FILE.cpp [--strings LANGID.txt ...]\n"
                 "            [--dialogs ID.json ...] [--bitmaps ID.png ...] [--icons ID.png ...]\n"
                 "            [--ymp ID-OR-NAME.ext ...]\n";
}

// The name ends up in a comment of the generated source: keep it plain.
bool IsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<fs::path>* list = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--module" || arg == "--output") {
            if (i + 1 >= argc) {
                std::cerr << "qzrc: " << arg << " needs a value\n";
                return std::nullopt;
            }
            if (arg == "--module") {
                options.module = argv[++i];
            } else {
                options.output = argv[++i];
            }
            list = nullptr;
        } else if (arg == "--strings") {
            list = &options.strings;
        } else if (arg == "--dialogs") {
            list = &options.dialogs;
        } else if (arg == "--bitmaps") {
            list = &options.bitmaps;
        } else if (arg == "--icons") {
            list = &options.icons;
        } else if (arg == "--ymp") {
            list = &options.ymp;
        } else if (list != nullptr && !arg.starts_with("--")) {
            list->emplace_back(arg);
        } else {
            std::cerr << "qzrc: unexpected argument '" << arg << "'\n";
            return std::nullopt;
        }
    }
    if (!IsPlainName(options.module)) {
        std::cerr << "qzrc: --module needs a name of letters, digits, '_', '-' or '.'\n";
        return std::nullopt;
    }
    if (options.output.empty()) {
        std::cerr << "qzrc: --output is missing\n";
        return std::nullopt;
    }
    return options;
}

// Writes beside the target and renames, so an interrupted build never leaves
// a half-written source behind; a build file, made as any new file is.
bool WriteFile(const fs::path& path, const std::string& content) {
    if (qz::ReplaceFileContents(path, content, {.mode = 0666, .lessUmask = true})) return true;
    std::cerr << path.string() << ": error: cannot write the file: " << std::strerror(errno) << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseArguments(argc, argv);
    if (!options) {
        PrintUsage();
        return kExitUsage;
    }

    qzrc::Diagnostics diagnostics;
    std::vector<qzrc::StringTable> tables;
    for (const auto& path : options->strings) {
        if (auto table = qzrc::ReadStringTable(path, diagnostics)) {
            tables.push_back(std::move(*table));
        }
    }
    // Cross-table checks on broken tables would only echo their faults.
    if (!diagnostics.hasErrors()) {
        qzrc::CheckStringTables(tables, diagnostics);
    }

    // Templates, bitmaps and icons go into a set of their own first: two files
    // naming one id ("105.png", "0105.png") are a fault, not a silent choice.
    qzrc::ResourceSet pictures;
    const auto addOnce = [&](const fs::path& path, qzrc::ResourceSet& one) {
        for (auto& [key, bytes] : one) {
            if (!pictures.emplace(key, std::move(bytes)).second) {
                diagnostics.error(path, 0, "resource id " + std::to_string(key.id) + " is given twice");
            }
        }
    };
    for (const auto& path : options->dialogs) {
        if (const auto dialog = qzrc::ReadDialogTemplate(path, diagnostics)) {
            qzrc::ResourceSet one;
            qzrc::AddDialogTemplate(*dialog, one);
            addOnce(path, one);
        }
    }
    for (const auto& [paths, type] : {std::pair{&options->bitmaps, qz::res::RT_BITMAP},
                                      std::pair{&options->icons, qz::res::RT_ICON}}) {
        for (const auto& path : *paths) {
            qzrc::ResourceSet one;
            qzrc::AddPngResource(path, type, one, diagnostics);
            addOnce(path, one);
        }
    }

    qzrc::ResourceSet jobs;
    for (const auto& path : options->ymp) {
        qzrc::AddYmpResource(path, jobs, diagnostics);
    }

    std::error_code ec;
    if (diagnostics.hasErrors()) {
        for (const auto& message : diagnostics.messages()) {
            std::cerr << message << "\n";
        }
        fs::remove(options->output, ec);
        return kExitErrors;
    }

    qzrc::ResourceSet resources;
    qzrc::AddStringBlocks(tables, resources);
    resources.merge(pictures);
    resources.merge(jobs);

    if (options->output.has_parent_path()) {
        fs::create_directories(options->output.parent_path(), ec);
    }
    return WriteFile(options->output, qzrc::WriteModuleSource(options->module, resources)) ? 0 : kExitErrors;
}
