// A fresh directory per test, removed afterwards; TMPDIR, which tests point
// elsewhere, is put back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace hostcommon::testing {

class TestDir : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tmp = std::getenv("TMPDIR")) savedTmp_ = tmp;
        // Whether TMPDIR existed is kept apart from its value, so TearDown can tell "unset" from
        // "set to empty".
        hadTmp_ = std::getenv("TMPDIR") != nullptr;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // Taken before the test changes TMPDIR, so TearDown removes the same directory; '/' from
        // parameterized names is replaced so the name stays a single path component.
        dir_ = std::filesystem::temp_directory_path() /
               ("hosttest_" + std::to_string(::getpid()) + "_" + name);
        // Clears anything already at this path.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // TMPDIR is put back first, whatever the test set it to.
        if (hadTmp_) {
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;

private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

}  // namespace hostcommon::testing
