/*
 * Adapts the page's JobWriter interface to the job-language functions. Each write override unwraps
 * its stream with AsJobStream, passes its arguments straight through and returns the callee's
 * status code unchanged. MakeStream fills a YMJobStream from the StreamSpec. Every verify-mode
 * stream made by one writer shares that writer's single VerifyCopy, which the first such stream
 * creates, so all of a page's pieces land in one copy.
 */
#include "writer/production_job_writer.h"

#include <new>

#include "imgproc/rasterprep_codes.h"
#include "writer/end_command.h"
#include "writer/job_header.h"
#include "writer/job_stream.h"
#include "writer/page_end.h"
#include "writer/verify_copy.h"

namespace rasterprep {

namespace {

class ProductionJobWriter final : public JobWriter {
public:
    std::unique_ptr<JobStream> MakeStream(const StreamSpec& def, std::int32_t& error) override {
        // With nothrow new, a failed allocation becomes kErrNoStream and a null result instead of
        // an exception.
        auto stream = std::unique_ptr<YMJobStream>(new (std::nothrow) YMJobStream);
        if (!stream) {
            error = kErrNoStream;
            return nullptr;
        }
        stream->user = def.user;
        stream->callback = def.write;
        stream->mode = def.mode;
        stream->mode2 = def.mode2;
        stream->number = def.number;
        // Only verify-mode streams are handed the shared copy; streams in other modes get none
        // here.
        if (def.mode == kStreamModeVerify) {
            if (!verifyCopy_) verifyCopy_ = std::make_shared<VerifyCopy>();
            stream->verifyCopy = verifyCopy_;
        }
        error = 0;
        return stream;
    }

    std::int32_t WriteJobHeader(JobStream* stream, const YMBlockDesc& block, const YMJobParam& job,
                                const YMPrintParam& print, std::uint8_t blockCount,
                                std::uint8_t layerCount) override {
        return YMWriteJobHeader(AsJobStream(stream), &block, job, print, blockCount, layerCount);
    }

    std::int32_t WritePreviewCommand(JobStream* stream0, std::span<const std::uint8_t> png,
                                     std::int32_t& paddedSize) override {
        return YMWritePreviewCommand(AsJobStream(stream0), png, paddedSize);
    }

    std::int32_t WriteGraphicsEnd(JobStream* blockStream) override {
        return YMWriteGraphicsEnd(AsJobStream(blockStream));
    }

    std::int32_t FlushStream(JobStream* blockStream) override {
        return YMFlushStream(AsJobStream(blockStream));
    }

    std::int32_t WriteStreamDirectory(JobStream* stream0,
                                      std::span<JobStream* const> blockStreams) override {
        return YMWriteStreamDirectory(AsJobStream(stream0), blockStreams);
    }

    std::int32_t WriteDotCounts(JobStream* stream0, std::span<const BlockDots> blocks,
                                const YMJobParam& job, const YMPrintParam& print,
                                std::int32_t altFlag) override {
        return YMWriteDotCounts(AsJobStream(stream0), blocks, job, print, altFlag);
    }

    std::int32_t WriteEndCommand(const EndOfJob& end) override { return YMWriteEndCommand(end); }

    // Destroys the stream; the shared verify copy survives as long as the writer or another stream
    // still holds it. Always returns 0.
    std::int32_t ReleaseStream(std::unique_ptr<JobStream> stream) override {
        stream.reset();
        return 0;
    }

private:
    // The page's verify copy, made with the first verify-mode stream.
    std::shared_ptr<VerifyCopy> verifyCopy_;
};

}  // namespace

// Each call gives a new writer, so its first verify stream starts a new verify copy.
std::unique_ptr<JobWriter> MakeProductionJobWriter() {
    return std::make_unique<ProductionJobWriter>();
}

}  // namespace rasterprep
