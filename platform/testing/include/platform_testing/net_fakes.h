// Name resolution and ICMP echo fakes: each installs a process-wide table
// for its lifetime (platform/net.h) and removes it again.
#pragma once

#include <vector>

#include "platform/net.h"

namespace qz::testing {

class ScopedHostTable {
public:
    explicit ScopedHostTable(std::vector<net::HostEntry> table) { net::SetHostTable(std::move(table)); }
    ~ScopedHostTable() { net::SetHostTable({}); }
    ScopedHostTable(const ScopedHostTable&) = delete;
    ScopedHostTable& operator=(const ScopedHostTable&) = delete;
};

// Only the listed addresses answer, each after its delay; nothing is sent.
class ScopedEchoTable {
public:
    explicit ScopedEchoTable(std::vector<net::EchoAnswer> answers) { net::SetEchoTable(std::move(answers)); }
    ~ScopedEchoTable() { net::SetEchoTable(std::nullopt); }
    ScopedEchoTable(const ScopedEchoTable&) = delete;
    ScopedEchoTable& operator=(const ScopedEchoTable&) = delete;
};

class ScopedIcmpCreateFails {
public:
    ScopedIcmpCreateFails() { net::SetIcmpCreateFails(true); }
    ~ScopedIcmpCreateFails() { net::SetIcmpCreateFails(false); }
    ScopedIcmpCreateFails(const ScopedIcmpCreateFails&) = delete;
    ScopedIcmpCreateFails& operator=(const ScopedIcmpCreateFails&) = delete;
};

}  // namespace qz::testing
