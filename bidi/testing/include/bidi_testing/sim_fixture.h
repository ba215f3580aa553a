// A test fixture with a simulator of its own, in-process, on a free loopback
// address. At teardown every violation the test did not take out fails it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bidi_testing/tcp_test_connector.h"
#include "sim/simulator.h"

namespace QzBidi::testing {

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    qzsim::Simulator& sim() { return *sim_; }
    const std::string& address() const { return address_; }
    TcpTestConnector Connector() const { return TcpTestConnector(address_); }

private:
    std::unique_ptr<qzsim::Simulator> sim_;
    std::string address_;
};

}  // namespace QzBidi::testing
