// Writes the sample jobs of the test kit into a folder: the fuzz corpus.
#include <cstdio>
#include <filesystem>

#include "jobbuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : ympreader::testing::SampleJobs()) {
        ympreader::testing::WriteFile(dir / (name + ".ymp"), bytes);
    }
    return 0;
}
