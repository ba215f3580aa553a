// The log download's desktop side: 42,001 chunks of 512 bytes from memory
// through page 121's chunk callback on its worker into a file on tmpfs,
// while the page takes one posted step per chunk (offscreen). Reports the
// bytes written per second and the messages handled per second for the
// whole download, and the worker's own rate: the worker never waits for the
// user interface, so its rate is the file's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "maintenance/pages/log_pages.h"
#include "maintenance/src/app.h"
#include "maintenance/src/sheet.h"
#include "platform/text.h"
#include "ui/app.h"
#include "ui/modal.h"

namespace {

constexpr int kChunks = 42001;
constexpr std::size_t kChunkBytes = 512;

// Runs `body` inside the sheet's modal loop, then ends the loop.
class RunInside final : public ui::ModalHook {
public:
    explicit RunInside(std::function<void(ui::Dialog&)> body) : body_(std::move(body)) {}
    std::optional<ui::ModalAnswer> Answer(const ui::ModalRequest& request) override {
        if (request.kind != ui::ModalKind::Dialog || done_) return std::nullopt;
        done_ = true;
        return ui::ModalAnswer::Run([this](ui::Dialog& d) {
            body_(d);
            d.EndDialog(ui::IDCANCEL);
        });
    }

private:
    std::function<void(ui::Dialog&)> body_;
    bool done_ = false;
};

std::filesystem::path ScratchFolder() {
    const std::filesystem::path shm("/dev/shm");
    const std::filesystem::path base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    return base / ("bench_maintenance_log_" + std::to_string(::getpid()));
}

void BM_LogDownloadToFile(benchmark::State& state) {
    const std::filesystem::path folder = ScratchFolder();
    std::filesystem::create_directories(folder);
    const std::vector<unsigned char> chunk(kChunkBytes, 0x5A);

    servicetool::CServicetoolApp app;
    servicetool::CRuloSheet sheet;
    sheet.Requests().SetLogFilePath(qz::Utf8ToUtf16((folder / "log.bin").string()));
    auto* page = static_cast<servicetool::CLog2Page*>(sheet.FindPage(121));
    double workerSeconds = 0;
    page->SetDownloader([&](qzbidi_log_callback callback, void* context) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChunks; ++i) {
            if (!callback(context, chunk.data(), chunk.size())) return 1;
        }
        workerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return 0;
    });

    double seconds = 0;
    RunInside hook([&](ui::Dialog&) {
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            sheet.GotoPage(121);  // the activation starts the worker
            while (!sheet.GetDlgItem(ui::IDCANCEL).IsWindowEnabled()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            }
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(elapsed);
            seconds += elapsed;
            if (std::filesystem::file_size(folder / "log.bin") != kChunks * kChunkBytes) {
                state.SkipWithError("the file is not whole");
                break;
            }
        }
    });
    ui::ModalHook* previous = ui::SetModalHook(&hook);
    sheet.DoModal();
    ui::SetModalHook(previous);
    std::filesystem::remove_all(folder);

    const double bytes = static_cast<double>(kChunks * kChunkBytes) * static_cast<double>(state.iterations());
    state.counters["MB_per_s"] = bytes / seconds / 1e6;
    state.counters["messages_per_s"] = (kChunks + 1.0) * static_cast<double>(state.iterations()) / seconds;
    state.counters["worker_MB_per_s"] = bytes / workerSeconds / 1e6;
}
BENCHMARK(BM_LogDownloadToFile)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (ui::InitGui() != ui::kGuiOk) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
