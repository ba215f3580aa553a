#include "facade_fixture.h"

#include <sstream>

#include "platform/text.h"

namespace servicetool::testing {

Bytes Hex(const std::string& text, bool pad8) {
    Bytes bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    if (pad8 && bytes.size() < 8) bytes.resize(8, 0);
    return bytes;
}

FacadeTest::FacadeTest() {
    world_.Add({kLanQueue, u"Kestova QZK-8n", u"IP_lan", qz::Utf8ToUtf16(world_.SimulatorAddress()), std::nullopt});
    facade_.SetPrinter(kLanQueue, kLanFlags);
}

std::vector<qzsim::RecordedJob> FacadeTest::NewJobs() {
    std::vector<qzsim::RecordedJob> jobs = sim().Jobs();
    std::vector<qzsim::RecordedJob> fresh(jobs.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, jobs.size())),
                                          jobs.end());
    seen_ = jobs.size();
    return fresh;
}

}  // namespace servicetool::testing
