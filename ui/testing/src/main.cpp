// The main of widget tests: the offscreen platform, one application for the
// whole program, and the modal queue installed for every test. A test that
// leaves answers unused fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/app.h"
#include "ui/modal.h"
#include "ui_testing/ui_testing.h"

namespace {

class ModalQueueCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        ui::testing::Modals().Reset();
        ui::SetModalHook(&ui::testing::Modals());
        ui::SetLogPixelsForTesting(0);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // Reported through a test part result of its own: the test has ended.
        if (const std::size_t left = ui::testing::Modals().Pending(); left != 0) {
            ADD_FAILURE() << left << " modal answer(s) left unused";
        }
        ui::testing::Modals().Reset();
        ui::SetLogPixelsForTesting(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A caret that never blinks: grabs show the same pixels on every run.
    QApplication::setCursorFlashTime(0);
    if (ui::InitGui() != ui::kGuiOk) {
        return 2;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalQueueCheck);
    const int result = RUN_ALL_TESTS();
    ui::SetModalHook(nullptr);
    return result;
}
