// The device store: $QZ_ROOT/usb/devices.json.
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "platform/fileops.h"
#include "platform/private_files.h"
#include "platform/replace_file.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/text_bounds.h"
#include "platform/usb.h"

namespace qz::usb {

namespace {

using nlohmann::json;

// LoadStore strips this exact prefix and puts the file path in its place, so the messages thrown
// here and that strip must share this constant.
constexpr char kFaultPrefix[] = "USB device store: ";

// Every parsing fault ends here as a std::runtime_error, which is the only type LoadStore
// rewrites.
[[noreturn]] void Fault(const std::string& what) {
    throw std::runtime_error(kFaultPrefix + what);
}

// A missing member faults with its place, for example: device 2 has no "vid".
const json& Field(const json& object, const char* name, const std::string& where) {
    auto it = object.find(name);
    if (it == object.end()) Fault(where + " has no \"" + name + "\"");
    return *it;
}

// The value must be a JSON string and is converted from UTF-8.
std::u16string Text(const json& object, const char* name, const std::string& where) {
    const json& value = Field(object, name, where);
    if (!value.is_string()) Fault(where + ": \"" + name + "\" is not a text");
    return Utf8ToUtf16(value.get<std::string>());
}

template <typename T>
T Number(const json& value, const std::string& what) {
    // Only unsigned integers pass, so -1 and 1.5 fault. The upper bound is checked before the
    // cast; for std::uint8_t, 256 faults with "from 0 to 255".
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<T>::max())
        Fault(what + " is not a number from 0 to " + std::to_string(std::numeric_limits<T>::max()));
    return static_cast<T>(value.get<std::uint64_t>());
}

// Only instance_id, vid and pid are required, and every other member keeps the Device default when
// absent. index counts from 0 and only appears in messages.
Device ReadDevice(const json& j, std::size_t index) {
    const std::string where = "device " + std::to_string(index);
    if (!j.is_object()) Fault(where + " is not an object");
    Device d;
    d.instanceId = Text(j, "instance_id", where);
    d.vid = Number<std::uint16_t>(Field(j, "vid", where), where + " vid");
    d.pid = Number<std::uint16_t>(Field(j, "pid", where), where + " pid");
    if (j.contains("serial")) d.serial = Text(j, "serial", where);
    if (j.contains("language_ids")) {
        const json& ids = j["language_ids"];
        if (!ids.is_array()) Fault(where + ": \"language_ids\" is not a list");
        for (const json& id : ids) d.languageIds.push_back(Number<std::uint16_t>(id, where + " language id"));
    }
    if (j.contains("present")) {
        if (!j["present"].is_boolean()) Fault(where + ": \"present\" is not true or false");
        d.present = j["present"].get<bool>();
    }
    if (j.contains("pipes")) {
        const json& pipes = j["pipes"];
        if (!pipes.is_array()) Fault(where + ": \"pipes\" is not a list");
        for (const json& p : pipes) {
            if (!p.is_object()) Fault(where + ": a pipe is not an object");
            Pipe pipe;
            pipe.address = Number<std::uint8_t>(Field(p, "address", where + " pipe"), where + " pipe address");
            pipe.maxPacket = Number<std::uint16_t>(Field(p, "max_packet", where + " pipe"), where + " pipe max_packet");
            if (p.contains("attributes")) pipe.attributes = Number<std::uint8_t>(p["attributes"], where + " pipe attributes");
            if (p.contains("interval")) pipe.interval = Number<std::uint8_t>(p["interval"], where + " pipe interval");
            d.pipes.push_back(pipe);
        }
    }
    // A printer of null is read as no printer at all.
    if (j.contains("printer") && !j["printer"].is_null()) {
        const json& p = j["printer"];
        if (!p.is_object()) Fault(where + ": \"printer\" is not an object");
        PrinterNode node;
        node.portName = Text(p, "port_name", where + " printer");
        node.interfacePath = Text(p, "interface_path", where + " printer");
        node.endpoint = Utf16ToUtf8(Text(p, "endpoint", where + " printer"));
        // EndpointPath joins this name under the store folder, so it must be a single plain name.
        // Empty, any slash, "." and ".." are refused.
        if (node.endpoint.empty() || node.endpoint.find('/') != std::string::npos || node.endpoint == "." ||
            node.endpoint == "..")
            Fault(where + ": the endpoint must be a plain file name");
        d.printer = std::move(node);
    }
    if (j.contains("no_parent")) {
        if (!j["no_parent"].is_boolean()) Fault(where + ": \"no_parent\" is not true or false");
        d.noParent = j["no_parent"].get<bool>();
    }
    // A null is_present_type counts as absent, and a set one must fit in 32 bits.
    if (j.contains("is_present_type") && !j["is_present_type"].is_null())
        d.isPresentType = Number<std::uint32_t>(j["is_present_type"], where + " is_present_type");
    return d;
}

// serial, language_ids, present and every pipe field are always written. printer, no_parent (only
// when true) and is_present_type appear only when set, which ReadDevice reads back as the same
// values.
json WriteDevice(const Device& d) {
    json j = {{"instance_id", Utf16ToUtf8(d.instanceId)},
              {"vid", d.vid},
              {"pid", d.pid},
              {"serial", Utf16ToUtf8(d.serial)},
              {"language_ids", d.languageIds},
              {"present", d.present}};
    json pipes = json::array();
    for (const Pipe& p : d.pipes)
        pipes.push_back({{"address", p.address}, {"max_packet", p.maxPacket}, {"attributes", p.attributes},
                         {"interval", p.interval}});
    j["pipes"] = std::move(pipes);
    if (d.printer)
        j["printer"] = {{"port_name", Utf16ToUtf8(d.printer->portName)},
                        {"interface_path", Utf16ToUtf8(d.printer->interfacePath)},
                        {"endpoint", d.printer->endpoint}};
    if (d.noParent) j["no_parent"] = true;
    if (d.isPresentType) j["is_present_type"] = *d.isPresentType;
    return j;
}

}  // namespace

// The match is exact and case-sensitive, and the first of any duplicates wins.
const Device* Store::FindDevice(std::u16string_view instanceId) const {
    for (const Device& d : devices)
        if (d.instanceId == instanceId) return &d;
    return nullptr;
}

// Unlike FindDevice, hub names match without regard to case.
const Hub* Store::FindHub(std::u16string_view name) const {
    for (const Hub& h : hubs)
        if (EqualsNoCase(h.name, name)) return &h;
    return nullptr;
}

// The folder is made on every call, so even a first LoadStore creates it. Failing to make it
// throws.
std::filesystem::path StoreDir() {
    std::filesystem::path dir = MachineRoot() / "usb";
    std::error_code ec;
    if (!MakePrivateFolders(dir, ec))
        throw std::runtime_error("USB device store: cannot make " + dir.string() + ": " + ec.message());
    return dir;
}

// This goes through StoreDir, so it can throw and it creates the folder.
std::filesystem::path EndpointPath(const PrinterNode& printer) { return StoreDir() / printer.endpoint; }

Store StoreFromJson(std::string_view text) {
    std::size_t line = 0;
    // The bounds check runs before parsing and gives the line of the problem it finds.
    if (const std::string problem = JsonBoundsProblem(text, &line); !problem.empty()) {
        Fault("line " + std::to_string(line) + ": " + problem);
    }
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        Fault("not valid JSON (" + ShortMessage(e.what()) + ")");
    }
    if (!j.is_object()) Fault("the top level is not an object");
    Store store;
    // Each top-level list is optional, and a missing one stays empty.
    if (j.contains("controllers")) {
        if (!j["controllers"].is_array()) Fault("\"controllers\" is not a list");
        for (const json& c : j["controllers"]) {
            if (!c.is_object()) Fault("a controller is not an object");
            store.controllers.push_back({Text(c, "path", "controller"), Text(c, "root_hub", "controller")});
        }
    }
    if (j.contains("hubs")) {
        if (!j["hubs"].is_array()) Fault("\"hubs\" is not a list");
        for (const json& h : j["hubs"]) {
            if (!h.is_object()) Fault("a hub is not an object");
            Hub hub;
            hub.name = Text(h, "name", "hub");
            const std::string where = "hub " + Utf16ToUtf8(hub.name);
            const json& ports = Field(h, "ports", where);
            // Each port is null (an empty slot), an object with "device" or an object with "hub".
            // "device" is checked first, so an object with both members becomes a device port. An
            // object with neither faults.
            if (!ports.is_array() || ports.size() > 255) Fault(where + ": \"ports\" is not a list of up to 255");
            for (const json& p : ports) {
                HubPort port;
                if (p.is_object() && p.contains("device")) {
                    port.kind = HubPort::Kind::Device;
                    port.target = Text(p, "device", where);
                } else if (p.is_object() && p.contains("hub")) {
                    port.kind = HubPort::Kind::Hub;
                    port.target = Text(p, "hub", where);
                } else if (!p.is_null()) {
                    Fault(where + ": a port is neither null, a device nor a hub");
                }
                // Every entry is kept, null ones too, so a port's place in the list is preserved.
                hub.ports.push_back(std::move(port));
            }
            store.hubs.push_back(std::move(hub));
        }
    }
    if (j.contains("devices")) {
        if (!j["devices"].is_array()) Fault("\"devices\" is not a list");
        std::size_t index = 0;
        for (const json& d : j["devices"]) store.devices.push_back(ReadDevice(d, index++));
    }
    return store;
}

std::string StoreToJson(const Store& store) {
    // All three lists are written even when empty, as two-space indented JSON ending in a newline.
    json j = {{"controllers", json::array()}, {"hubs", json::array()}, {"devices", json::array()}};
    for (const Controller& c : store.controllers)
        j["controllers"].push_back({{"path", Utf16ToUtf8(c.path)}, {"root_hub", Utf16ToUtf8(c.rootHub)}});
    for (const Hub& h : store.hubs) {
        json ports = json::array();
        for (const HubPort& p : h.ports) {
            if (p.kind == HubPort::Kind::Device) ports.push_back({{"device", Utf16ToUtf8(p.target)}});
            else if (p.kind == HubPort::Kind::Hub) ports.push_back({{"hub", Utf16ToUtf8(p.target)}});
            else ports.push_back(nullptr);
        }
        j["hubs"].push_back({{"name", Utf16ToUtf8(h.name)}, {"ports", std::move(ports)}});
    }
    for (const Device& d : store.devices) j["devices"].push_back(WriteDevice(d));
    return j.dump(2) + "\n";
}

Store LoadStore() {
    const std::filesystem::path path = StoreDir() / "devices.json";
    std::string text;
    const int error = ReadWholeFile(path, &text);
    // A missing file is an empty store, not an error. Any other read error throws with the path.
    if (error == ENOENT) return {};
    // Every fault names the file, so the words of whatever follows from it
    // tell where to look.
    const std::string where = "USB device store " + path.native() + ": ";
    if (error != 0) throw std::runtime_error(where + "cannot read it: " + std::generic_category().message(error));
    try {
        return StoreFromJson(text);
    } catch (const std::runtime_error& e) {
        std::string_view what = e.what();
        if (what.starts_with(kFaultPrefix)) what.remove_prefix(std::string_view(kFaultPrefix).size());
        throw std::runtime_error(where + std::string(what));
    }
}

void SaveStore(const Store& store) {
    const std::filesystem::path target = StoreDir() / "devices.json";
    // Saving fails with a std::runtime_error naming the target when ReplaceFileContents reports
    // failure.
    if (!ReplaceFileContents(target, StoreToJson(store))) {
        throw std::runtime_error("USB device store: cannot write " + target.string());
    }
}

}  // namespace qz::usb
