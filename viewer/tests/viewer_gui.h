// Shared pieces of the viewer's window tests: a fresh machine root with a
// folder for jobs, the command line the viewer reads, and small accessors.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main_dialog.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui_testing/ui_testing.h"
#include "viewer_jobs.h"

namespace viewertest {

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::u16string Job(const std::string& name, const Bytes& bytes) {
        return WriteJob(root_->path(), name, bytes);
    }
    // The viewer started as "viewstart <path>" (no path: without argument).
    void StartWith(const std::u16string& path);

    std::unique_ptr<qz::testing::TempRoot> root_;
    std::unique_ptr<qz::testing::ScopedCommandLine> commandLine_;
};

inline std::u16string Text(const ui::Dialog& d, int id) { return d.GetDlgItem(id).GetWindowText(); }
inline bool Visible(const ui::Dialog& d, int id) { return d.GetDlgItem(id).IsWindowVisible(); }
inline bool Enabled(const ui::Dialog& d, int id) { return d.GetDlgItem(id).IsWindowEnabled(); }
ui::Rect ClientRectOf(const ui::Dialog& d, int id);
void Click(ui::Dialog& d, int id);  // BN_CLICKED as the control sends it
std::string Narrow(const std::u16string& s);

}  // namespace viewertest
