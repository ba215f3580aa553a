/*
 * Holds the process-wide transport makers behind a mutex, handing out copies and swapping in
 * replacements, and builds SystemPrinter objects whose connectors come from a stored factory
 * called on each Connect.
 */
#include "bidi/printer.h"

#include <mutex>

#include "bidi/error.h"
#include "bidi/ports.h"

namespace QzBidi {

namespace communications {

Stream::~Stream() = default;
Connector::~Connector() = default;

namespace {

std::mutex gMakersMutex;

// A function-local static, so the defaults are built on first use; both callers hold gMakersMutex
// while touching it.
TransportMakers& Makers() {
    static TransportMakers makers = DefaultTransportMakers();
    return makers;
}

}  // namespace

TransportMakers CurrentTransportMakers() {
    std::lock_guard lock(gMakersMutex);
    return Makers();
}

TransportMakers ReplaceTransportMakers(TransportMakers makers) {
    std::lock_guard lock(gMakersMutex);
    // The swap leaves the old makers in the by-value parameter, which is returned so a caller can
    // put them back.
    std::swap(Makers(), makers);
    return makers;
}

}  // namespace communications

Printer::~Printer() = default;

SystemPrinter::SystemPrinter(std::string name, ConnectorFactory factory)
    : name_(std::move(name)), factory_(std::move(factory)) {}

std::unique_ptr<Printer> SystemPrinter::FromName(const std::string& name) {
    // The name is captured by value, so the factory outlives the caller's string and converts it
    // anew on each Connect.
    return std::unique_ptr<Printer>(new SystemPrinter(name, [name] {
        return communications::CreateConnector(Utf8ToUtf16(name));
    }));
}

std::unique_ptr<communications::Connector> SystemPrinter::Connect() const { return factory_(); }

}  // namespace QzBidi
