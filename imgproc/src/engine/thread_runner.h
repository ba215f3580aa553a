// The threads of one band stage. A stage is cut into at most four pieces
// (the four line slices of the separation, the plane ranges of the
// halftoning); some run on worker threads, one may run on the calling
// thread meanwhile. Threads are started and joined inside each call: none
// outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <span>

namespace rasterprep {

inline constexpr std::int32_t kMaxStagePieces = 4;

enum class ThreadPolicy {
    kParallel,  // one std::thread per worker piece, the caller's piece on the calling thread
    kSerial,    // every piece on the calling thread, in ascending piece order
};

// Sees the threads of a stage as they start and end, on the calling thread.
// A start it refuses fails as a thread that cannot be started does. Under
// the serial policy every piece is the caller's.
class ThreadObserver {
public:
    virtual ~ThreadObserver() = default;
    virtual bool OnStart(std::int32_t piece) = 0;
    virtual void OnCaller(std::int32_t piece) = 0;
    virtual void OnJoin(std::int32_t piece) = 0;
};

// How a stage runs: its worker pieces in start order (they are joined in
// the reverse order), and the piece of the calling thread, if any.
struct StagePlan {
    std::array<std::int32_t, kMaxStagePieces> workers{};
    std::int32_t workerCount = 0;
    std::int32_t callerPiece = -1;  // -1: the calling thread only waits

    void AddWorker(std::int32_t piece) { workers[static_cast<std::size_t>(workerCount++)] = piece; }
};

// What one piece ended with: its first failure code, or the exception that
// left it.
struct PieceResult {
    std::int32_t code = 0;
    std::exception_ptr exception;
};

// A piece of work: a plain function and its context, so that running a
// stage allocates nothing beyond the threads themselves.
struct PieceFunction {
    void* context = nullptr;
    std::int32_t (*run)(void* context, std::int32_t piece) = nullptr;
};

class ThreadRunner {
public:
    void SetPolicy(ThreadPolicy policy) { policy_ = policy; }
    void SetObserver(ThreadObserver* observer) { observer_ = observer; }
    ThreadPolicy policy() const { return policy_; }

    // Runs every piece of `plan`; piece p's outcome lands in results[p]
    // (pieces 0 to 3). Returns 0 once every piece has run, or -47 when a
    // worker could not be started: the workers already started are joined
    // and the caller's piece does not run.
    template <class Fn>
    std::int32_t Run(const StagePlan& plan, Fn& fn,
                     std::span<PieceResult, kMaxStagePieces> results) {
        const PieceFunction piece{&fn, [](void* context, std::int32_t p) -> std::int32_t {
                                      return (*static_cast<Fn*>(context))(p);
                                  }};
        return RunPieces(plan, piece, results);
    }

private:
    std::int32_t RunPieces(const StagePlan& plan, PieceFunction piece,
                           std::span<PieceResult, kMaxStagePieces> results);

    ThreadPolicy policy_ = ThreadPolicy::kParallel;
    ThreadObserver* observer_ = nullptr;
};

}  // namespace rasterprep
