// The AutoSetting step as the page open runs it.
#include <cstring>

#include <gtest/gtest.h>

#include "colourfile_fixtures/colourfile_fixtures.h"
#include "colourfiles/autosetting.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "stages/stage_table.h"

namespace rasterprep {
namespace {

// target<> with the exact function-pointer type reads the callable stored in the production table.
TEST(AutoSettingAtOpen, IsTheProductionStep) {
    const StageTable production = ProductionStages();
    ASSERT_TRUE(production.autoSetting);
    EXPECT_EQ(*production.autoSetting.target<std::int32_t (*)(YMPrintParam&, const YMJobParam&)>(),
              &YMApplyAutoSetting);
}

class AutoSettingOpenTest : public ::testing::Test {
protected:
    // Puts the real YMApplyAutoSetting into the stage table edited through standIns_.
    void SetUp() override {
        standIns_.Edit([](StageTable& t) { t.autoSetting = &YMApplyAutoSetting; });
    }

    YMHandle Open(std::int32_t& error) {
        return OpenYMImgProcessParam(&records_.job, &records_.print, 64, host_.user(),
                                     host_.callback(), &error);
    }

    kit::TestMachine machine_;
    kit::StandIns standIns_;
    kit::CaptureHost host_;
    kit::Records records_ = kit::HostPreset();
};

// No .yma file exists: the open fails with -522, no host call is made, and neither record changes
// in any byte.
TEST_F(AutoSettingOpenTest, MissingFileEndsTheOpenBeforeAnythingIsWritten) {
    const kit::Records before = records_;
    std::int32_t error = 0;
    EXPECT_EQ(Open(error), -1);
    EXPECT_EQ(error, -522);
    EXPECT_TRUE(host_.calls().empty());
    EXPECT_EQ(std::memcmp(&before.print, &records_.print, sizeof before.print), 0);
    EXPECT_EQ(std::memcmp(&before.job, &records_.job, sizeof before.job), 0);
}

// error starts at 1 so that the open must write 0; the caller's print record stays byte-identical,
// so the step wrote only to the page's copy.
TEST_F(AutoSettingOpenTest, WorksOnThePageCopyOnly) {
    qzdata::AutoSettingValues values;
    values.baseInkLimit = 240;
    fixtures::WriteAutoSettingFile(machine_.driverDir() / "QZK8n.yma", values);
    const kit::Records before = records_;
    std::int32_t error = 1;
    const YMHandle handle = Open(error);
    ASSERT_EQ(error, 0);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(CloseYMImgProcessParam(handle), 0);
    EXPECT_EQ(std::memcmp(&before.print, &records_.print, sizeof before.print), 0);
}

}  // namespace
}  // namespace rasterprep
