// The messenger's data file is outside input: any process of the user may
// write it. Reading takes any bytes to a record, then its type-1 text or the
// six texts of a type-2 request; what is accepted must make a record again
// that reads back the same, and the names made of it stay within their cuts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "messenger/protocol.h"
#include "save_names.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qz::messenger;
    const MESSENGER_DATA record = RecordFromBytes(data, size);
    const std::string text = ErrorText(record);
    if (text.size() > kTextSize) std::abort();
    static_cast<void>(qz::AnsiToUtf16(text));
    const auto request = SplitOpenFileRecord(record);
    if (request) {
        if (record.nType != MSG_TYPE_OPEN_FILE || request->tempPath.size() > kMaxTempPath) std::abort();
        if (qz::AnsiToUtf16(request->tempPath).size() > kMaxTempPath) std::abort();
        const auto again = MakeOpenFileRecord(*request);
        if (!again) std::abort();
        const auto back = SplitOpenFileRecord(*again);
        if (!back || back->tempPath != request->tempPath ||
            back->suggestedName != request->suggestedName ||
            back->saveAsFailedText != request->saveAsFailedText) {
            std::abort();
        }
        // The names the save offer makes of the suggested name.
        const std::u16string suggested = qz::AnsiToUtf16(request->suggestedName);
        for (bool extended : {false, true}) {
            const std::u16string proposed = ProposedName(suggested, extended);
            if (proposed.size() > 257) std::abort();
            const auto path = SavePath(suggested, extended);
            if (path && path->size() > 259) std::abort();
        }
    }
    return 0;
}
