// Posted messages from a worker thread: 42,001 steps and an end message, as
// the log download posts them, to a window of the GUI thread (offscreen).
// Reports deliveries per second, the peak number of messages waiting, and
// the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/app.h"
#include "ui/hwnd.h"

namespace {

constexpr int kSteps = 42001;
constexpr ui::UINT kStep = ui::WM_APP + 10;
constexpr ui::UINT kEnd = ui::WM_APP + 11;

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_PostFlood(benchmark::State& state) {
    QWidget window;
    const ui::HWND hwnd = ui::HwndOf(ui::Wnd(&window));
    std::atomic<long> posted{0};
    std::atomic<long> delivered{0};
    long peak = 0;
    bool ended = false;
    ui::SetWindowProc(hwnd, [&](ui::HWND, ui::UINT m, ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
        if (m == kStep) {
            delivered.fetch_add(1, std::memory_order_relaxed);
        } else if (m == kEnd) {
            ended = true;
        }
        return 0;
    });
    double seconds = 0;
    for (auto _ : state) {
        posted = 0;
        delivered = 0;
        ended = false;
        std::atomic<long> workerPeak{0};
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            long most = 0;
            for (int i = 0; i < kSteps; ++i) {
                ui::PostMessageW(hwnd, kStep, 0, 0);
                const long waiting = posted.fetch_add(1, std::memory_order_relaxed) + 1 -
                                     delivered.load(std::memory_order_relaxed);
                most = std::max(most, waiting);
            }
            ui::PostMessageW(hwnd, kEnd, 0, 0);
            workerPeak = most;
        });
        while (!ended) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        worker.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, workerPeak.load());
        if (delivered.load() != kSteps) {
            state.SkipWithError("messages lost");
        }
    }
    state.counters["deliveries_per_s"] = static_cast<double>(kSteps) * static_cast<double>(state.iterations()) / seconds;
    state.counters["peak_queue"] = static_cast<double>(peak);
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_PostFlood)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (ui::InitGui() != ui::kGuiOk) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
