// jobview.dll loaded, called and unloaded twice in one process: the dialog
// layer and its one application outlive the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "jobbuilder.h"
#include "jobview/jobview.h"
#include "platform_testing/sysinfo_fakes.h"
#include "platform_testing/temp_root.h"
#include "ui/dialog.h"
#include "ui_testing/ui_testing.h"

namespace {

TEST(JobviewDllTest, TwoRoundsOfLoadCallUnload) {
    qz::testing::TempRoot root;
    const auto path = root.path() / "a.ymk8f";
    auto job = ympreader::testing::MinimalJob(600, 600, 0x10);
    job.GraphicsStart({}).GraphicsEnd().End();
    ympreader::testing::WriteFile(path, job.bytes());
    const std::string narrow = path.string();
    // Viewer mode takes the job from the command line, so the built file's path is placed there as
    // the second argument.
    qz::testing::ScopedCommandLine args({u"viewstart", std::u16string(narrow.begin(), narrow.end())});

    // Holds the application seen in the first round, to show that the second round reuses it
    // rather than making another.
    QCoreApplication* application = nullptr;
    for (int round = 0; round < 2; ++round) {
        // Each round loads the library afresh; RTLD_LOCAL keeps its symbols out of the global
        // scope.
        void* library = dlopen(JOBVIEW_DLL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto lumo = reinterpret_cast<QZK8LumoFn>(dlsym(library, "QZK8Lumo"));
        ASSERT_NE(lumo, nullptr);
        // The handler clicks button 2 on the viewer, which is what makes the call return 2 in both
        // rounds.
        ui::testing::WhenModal([](ui::Dialog& d) {
            d.SendMessage(ui::WM_COMMAND, ui::MakeWParam(2, ui::BN_CLICKED), 2);
        });
        LUMO_REQUEST request{};
        request.nMode = LUMO_MODE_VIEWER;
        EXPECT_EQ(lumo(&request), 2) << "round " << round;
        if (round == 0) application = QCoreApplication::instance();
        EXPECT_EQ(QCoreApplication::instance(), application);
        EXPECT_EQ(dlclose(library), 0);
        // RTLD_NOLOAD gives a handle only for a library that is already mapped, so a non-null
        // result shows the dialog layer survived the unload.
        EXPECT_NE(dlopen("libqzui.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "the layer stays mapped";
    }
    EXPECT_NE(application, nullptr);
}

}  // namespace
