// A network of the test's own: the calling thread (and the threads it starts
// from then on) moves into a new network namespace whose only link is its
// loopback, so a test can cut that link without touching the machine's own.
// It needs the right to make namespaces (root, or CAP_SYS_ADMIN); where the
// system refuses, ok() is false and why() says so, for GTEST_SKIP.
#pragma once

#include <string>

namespace qz::testing {

class OwnNetwork {
public:
    OwnNetwork();
    // Moves the thread back into the network it came from.
    ~OwnNetwork();
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    // Takes the loopback down: what is sent on it from then on arrives
    // nowhere and nothing answers, as with a printer whose cable was
    // pulled; connections stay open on both ends. Mend brings it back.
    void Cut();
    void Mend();

private:
    bool SetLoopbackUp(bool up);

    int home_ = -1;  // the namespace the thread came from
    bool ok_ = false;
    std::string why_;
};

}  // namespace qz::testing
