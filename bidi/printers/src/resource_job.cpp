// SendResourceJob: a "YMP" resource of the calling program sent as a raw job.
#include "resource_job.h"

#include <string_view>

#include "bidi/rawjob.h"
#include "platform/resources.h"

namespace QzBidi {

namespace detail {

int SendResourceJobWith(const char16_t* queue, const std::function<ResourceLookup()>& find) noexcept {
    RawJob* job = nullptr;
    if (const int opened = OpenRawJob(&job, queue); opened < 0) {
        CloseRawJob(&job);
        return opened;
    }
    ResourceLookup found;
    try {
        found = find();
    } catch (...) {
        found.status = ResourceLookup::Status::LoadFailed;
    }
    int result = 0;
    if (found.status == ResourceLookup::Status::Missing) {
        result = kRawJobNoResource;
    } else if (found.status == ResourceLookup::Status::LoadFailed) {
        result = kRawJobNoTarget;
    } else if (found.bytes.empty() || found.bytes.data() == nullptr) {
        result = kRawJobNoDocument;
    }
    if (result != 0) {
        // A spooler job opened for nothing is still ended, empty.
        CloseRawJob(&job);
        return result;
    }
    // The job is written straight from the resource: it stays in the
    // module's memory as long as the program runs.
    result = WriteRawJob(job, reinterpret_cast<const char*>(found.bytes.data()),
                         static_cast<unsigned>(found.bytes.size()));
    if (result < 0) {
        CloseRawJob(&job);
        return result;
    }
    return CloseRawJob(&job);
}

}  // namespace detail

namespace {

detail::ResourceLookup Lookup(std::optional<std::span<const std::byte>> bytes) {
    detail::ResourceLookup found;
    if (bytes) {
        found.status = detail::ResourceLookup::Status::Found;
        found.bytes = *bytes;
    }
    return found;
}

}  // namespace

int SendResourceJob(const char16_t* queue, std::uint16_t id) noexcept {
    return detail::SendResourceJobWith(queue, [id] { return Lookup(qz::res::FindYmp(qz::res::ThisModule(), id)); });
}

int SendResourceJob(const char16_t* queue, const char16_t* name) noexcept {
    const std::u16string_view wanted = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    return detail::SendResourceJobWith(queue,
                                       [wanted] { return Lookup(qz::res::FindYmp(qz::res::ThisModule(), wanted)); });
}

}  // namespace QzBidi
