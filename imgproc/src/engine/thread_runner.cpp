/*
 * Runs a stage plan's pieces, either all on the calling thread in piece order or one thread per
 * worker with the caller piece run on the calling thread. Each piece's code or exception lands in
 * the result slot of its piece number, and every slot is reset first, so pieces outside the plan
 * read as a zero code. The observer, when set, hears of each caller run, each start, which it may
 * refuse, and each join. Workers are joined after the caller piece, in reverse of their start
 * order.
 */
#include "engine/thread_runner.h"

#include <algorithm>
#include <thread>

#include "imgproc/rasterprep_codes.h"

namespace rasterprep {

namespace {

// Runs one piece, keeping a code or an exception in its result; nothing
// escapes to the thread.
void RunOne(PieceFunction piece, std::int32_t p, PieceResult& result) {
    try {
        // Catching everything keeps an exception from ending a worker thread; the stage rethrows
        // it after the joins.
        result.code = piece.run(piece.context, p);
    } catch (...) {
        result.exception = std::current_exception();
    }
}

}  // namespace

std::int32_t ThreadRunner::RunPieces(const StagePlan& plan, PieceFunction piece,
                                     std::span<PieceResult, kMaxStagePieces> results) {
    for (PieceResult& result : results) result = PieceResult{};

    if (policy_ == ThreadPolicy::kSerial) {
        std::array<std::int32_t, kMaxStagePieces + 1> order{};
        std::size_t n = 0;
        for (std::int32_t w = 0; w < plan.workerCount; ++w)
            order[n++] = plan.workers[static_cast<std::size_t>(w)];
        if (plan.callerPiece >= 0) order[n++] = plan.callerPiece;
        // Sorting makes the serial run follow piece numbers, not the order the workers were added
        // in.
        std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            if (observer_ != nullptr) observer_->OnCaller(order[i]);
            RunOne(piece, order[i], results[static_cast<std::size_t>(order[i])]);
        }
        return 0;
    }

    std::array<std::thread, kMaxStagePieces> threads;
    std::int32_t started = 0;
    bool startFailed = false;
    // After a refused or failed start no further worker starts and the caller piece is skipped,
    // but the threads already running are still joined.
    for (; started < plan.workerCount; ++started) {
        const std::int32_t p = plan.workers[static_cast<std::size_t>(started)];
        if (observer_ != nullptr && !observer_->OnStart(p)) {
            startFailed = true;
            break;
        }
        try {
            threads[static_cast<std::size_t>(started)] =
                std::thread(RunOne, piece, p, std::ref(results[static_cast<std::size_t>(p)]));
        } catch (...) {
            // No thread (std::system_error) or no memory for its state.
            startFailed = true;
            break;
        }
    }
    if (!startFailed && plan.callerPiece >= 0) {
        if (observer_ != nullptr) observer_->OnCaller(plan.callerPiece);
        RunOne(piece, plan.callerPiece, results[static_cast<std::size_t>(plan.callerPiece)]);
    }
    for (std::int32_t w = started - 1; w >= 0; --w) {
        threads[static_cast<std::size_t>(w)].join();
        if (observer_ != nullptr) observer_->OnJoin(plan.workers[static_cast<std::size_t>(w)]);
    }
    // A start failure is reported even though the started pieces' results stay in their slots.
    return startFailed ? kErrThreadStart : 0;
}

}  // namespace rasterprep
