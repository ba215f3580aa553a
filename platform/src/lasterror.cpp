// The thread's last error and the note on its cause. Defined here, inside the
// one shared platform library, so that a module loaded into the process sees
// the same values as its host.
#include <utility>

#include "platform/error_detail.h"
#include "platform/winerror.h"

namespace win {

namespace {
thread_local std::uint32_t tLastError = ERROR_SUCCESS;
}  // namespace

std::uint32_t GetLastError() { return tLastError; }

void SetLastError(std::uint32_t code) { tLastError = code; }

}  // namespace win

namespace qz {

namespace {

struct Detail {
    std::uint32_t code = 0;
    std::string text;
};

thread_local Detail tDetail;

}  // namespace

void NoteErrorDetail(std::uint32_t code, std::string text) { tDetail = Detail{code, std::move(text)}; }

std::string ErrorDetail(std::uint32_t code) { return tDetail.code == code ? tDetail.text : std::string(); }

}  // namespace qz
