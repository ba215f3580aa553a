/*
 * Gives each test a running simulator on a loopback address of its own and, after the test, stops
 * it and reports every violation it recorded as a test failure.
 */
#include "bidi_testing/sim_fixture.h"

#include <cerrno>
#include <system_error>

namespace QzBidi::testing {

void SimFixture::SetUp() {
    for (int attempt = 0; attempt < 64; ++attempt) {
        qzsim::Simulator::Options options;
        options.address = qzsim::NextTestAddress();
        auto sim = std::make_unique<qzsim::Simulator>(options);
        try {
            sim->Start();
        } catch (const std::system_error& e) {
            // An address already in use is skipped for the next one, up to 64 tries before the
            // test fails; any other start error propagates.
            if (e.code().value() == EADDRINUSE) continue;
            throw;
        }
        address_ = options.address;
        sim_ = std::move(sim);
        return;
    }
    FAIL() << "no free loopback address for the simulator";
}

void SimFixture::TearDown() {
    if (!sim_) return;
    sim_->Stop();
    for (const qzsim::Violation& v : sim_->TakeViolations()) {
        ADD_FAILURE() << "simulator violation " << v.name << " at " << v.offset;
    }
    sim_.reset();
}

}  // namespace QzBidi::testing
