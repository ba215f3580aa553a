// The newer parts to the printer: every flagged part is a view of the
// checked package, and every range is checked against the package before
// anything is sent. The sizes come from the package's header, which its CRC
// need not cover, so a part is never allocated from them.
#include <vector>

#include "firmware/update.h"
#include "held_updates.h"
#include "printer_access.h"

namespace firmware {

int UpdateSession::SendFirmware() {
    if (!Demo()) {
        const int code = detail::RunRequest(queue_, [](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
            qzbidi_get_printer_status(p, e);
        });
        if (code != 0) return code;
    }
    std::vector<PartView> parts;
    for (std::size_t c = 0; c < kComponentCount; ++c) {
        if (flags_[c] == 0) continue;
        const FirmwareComponent& component = kFirmwareComponents[c];
        const std::optional<std::span<const std::uint8_t>> bytes =
            package_.PackageBytes(package_.ReadVfxWord(component.offsetWord), package_.ReadVfxWord(component.sizeWord));
        if (!bytes) return kPartOutsidePackage;
        parts.push_back({component.partId, *bytes});
    }
    return SendParts(parts, package_.GetPackageMainVersion());
}

int UpdateSession::SendParts(std::span<const PartView> parts, FirmwareVersion version) {
    if (Demo()) return 0;
    std::vector<qzbidi_firmware_part_tag> records;
    records.reserve(parts.size());
    for (const PartView& part : parts) {
        // The package is at most 1 GiB, so a part's size fits its 32 bits.
        records.push_back({part.partId, 0, static_cast<std::int32_t>(version),
                           static_cast<std::uint32_t>(part.data.size()), part.data.data()});
    }
    const int code = detail::RunRequest(queue_, [&](qzbidi_printer_tag* p, qzbidi_error_tag* e) {
        qzbidi_update_firmware(p, records.data(), records.size(), e);
    });
    // Taken, its parts may wait for the restart; unanswered, the printer may
    // have them all the same.
    if (code == 0 || qzbidi_error_kind_of(code) == QZBIDI_KIND_UNANSWERED) {
        held_.insert(queue_);
        detail::NoteUpdateHeld(queue_);
    }
    return code;
}

}  // namespace firmware
