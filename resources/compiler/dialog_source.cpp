#include "dialog_source.h"

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "image_source.h"
#include "platform/text.h"

namespace qzrc {

namespace {

using nlohmann::json;
namespace style = qz::res::style;
namespace dialog_style = qz::res::dialog_style;

struct ClassInfo {
    qz::res::ControlClass controlClass;
    std::map<std::string, std::uint32_t, std::less<>> styles;
};

const std::map<std::string, ClassInfo, std::less<>>& Classes() {
    using qz::res::ControlClass;
    static const std::map<std::string, ClassInfo, std::less<>> classes = {
        {"button",
         {ControlClass::Button,
          {{"default", style::kDefault},
           {"checkbox", style::kCheckbox},
           {"radio", style::kRadio},
           {"group", style::kGroup},
           {"groupbox", style::kGroupBox},
           {"multiline", style::kMultiline}}}},
        {"static",
         {ControlClass::Static,
          {{"left", style::kLeft},
           {"center", style::kCenter},
           {"right", style::kRight},
           {"etched", style::kEtched},
           {"bitmap", style::kBitmap},
           {"icon", style::kIcon},
           {"swatch", style::kSwatch}}}},
        {"combo", {ControlClass::Combo, {{"sort", style::kSort}}}},
        {"edit",
         {ControlClass::Edit,
          {{"readonly", style::kReadOnly}, {"multiline", style::kMultiline}, {"number", style::kNumber}}}},
        {"listbox", {ControlClass::ListBox, {}}},
        {"listview",
         {ControlClass::ListView,
          {{"report", style::kReport}, {"gridlines", style::kGridlines}, {"fullrowselect", style::kFullRowSelect}}}},
        {"scrollbar", {ControlClass::ScrollBar, {{"horz", style::kHorz}, {"vert", style::kVert}}}},
        {"trackbar", {ControlClass::Trackbar, {}}},
        {"progress", {ControlClass::Progress, {}}},
        {"ipaddress", {ControlClass::IPAddress, {}}},
    };
    return classes;
}

const std::map<std::string, std::uint32_t, std::less<>> kDialogStyles = {
    {"resizable", dialog_style::kResizable},     {"minimizebox", dialog_style::kMinimizeBox},
    {"maximizebox", dialog_style::kMaximizeBox}, {"acceptfiles", dialog_style::kAcceptFiles},
    {"sysmenu", dialog_style::kSysMenu},
};

// Reports faults against the file as a whole, naming where in the template
// they are ("controls[2] (id 4003): ...").
class Checker {
public:
    Checker(const std::filesystem::path& path, Diagnostics& diagnostics)
        : path_(path), diagnostics_(diagnostics) {}

    void fail(const std::string& where, const std::string& message) {
        diagnostics_.error(path_, 0, where.empty() ? message : where + ": " + message);
        failed_ = true;
    }
    bool failed() const { return failed_; }

    void onlyKeys(const json& object, const std::set<std::string_view>& allowed, const std::string& where) {
        for (const auto& [key, value] : object.items()) {
            if (!allowed.contains(key)) {
                fail(where, "unknown key '" + key + "'");
            }
        }
    }

    std::optional<long long> integer(const json& value, long long min, long long max, const std::string& what) {
        if (!value.is_number_integer()) {
            fail(what, "must be an integer");
            return std::nullopt;
        }
        const long long v = value.get<long long>();
        if (v < min || v > max) {
            fail(what, std::to_string(v) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
            return std::nullopt;
        }
        return v;
    }

    std::u16string text(const json& value, const std::string& what) {
        if (!value.is_string()) {
            fail(what, "must be a string");
            return {};
        }
        std::u16string s = qz::Utf8ToUtf16(value.get<std::string>());
        if (s.size() > 0xFFFF) {
            fail(what, "is longer than 65535 UTF-16 units");
            return {};
        }
        return s;
    }

    // An array of n integers in [min, max].
    std::vector<std::int16_t> numbers(const json& value, std::size_t n, long long min, const std::string& what) {
        std::vector<std::int16_t> out;
        if (!value.is_array() || value.size() != n) {
            fail(what, "must be an array of " + std::to_string(n) + " integers");
            return out;
        }
        for (const auto& item : value) {
            const auto v = integer(item, min, 32767, what);
            out.push_back(static_cast<std::int16_t>(v.value_or(0)));
        }
        return out;
    }

    std::uint32_t styles(const json& value, const std::map<std::string, std::uint32_t, std::less<>>& known,
                         const std::string& what) {
        std::uint32_t bits = 0;
        if (!value.is_array()) {
            fail(what, "must be an array of style names");
            return 0;
        }
        for (const auto& item : value) {
            if (!item.is_string()) {
                fail(what, "must be an array of style names");
                continue;
            }
            const auto name = item.get<std::string>();
            const auto it = known.find(name);
            if (it == known.end()) {
                fail(what, "unknown style '" + name + "'");
                continue;
            }
            bits |= it->second;
        }
        return bits;
    }

private:
    const std::filesystem::path& path_;
    Diagnostics& diagnostics_;
    bool failed_ = false;
};

// The 1-based line of a byte offset, for parse errors.
std::size_t LineOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

std::optional<qz::res::DialogControl> ParseControl(const json& item, std::size_t index, Checker& check) {
    std::string where = "controls[" + std::to_string(index) + "]";
    if (!item.is_object()) {
        check.fail(where, "must be an object");
        return std::nullopt;
    }
    if (item.contains("id") && item["id"].is_number_integer()) {
        where += " (id " + std::to_string(item["id"].get<long long>()) + ")";
    }
    check.onlyKeys(item, {"id", "class", "rect", "style", "text", "image"}, where);
    for (const char* required : {"id", "class", "rect"}) {
        if (!item.contains(required)) {
            check.fail(where, std::string("'") + required + "' is missing");
            return std::nullopt;
        }
    }
    qz::res::DialogControl control;
    // Id 0xFFFF is Windows' "no id" (IDC_STATIC stands for it as -1).
    if (item["id"].is_number_integer() && item["id"].get<long long>() == -1) {
        control.id = 0xFFFF;
    } else {
        control.id = static_cast<std::uint16_t>(check.integer(item["id"], 0, 0xFFFF, where + " id").value_or(0));
    }
    if (!item["class"].is_string()) {
        check.fail(where, "'class' must be a string");
        return std::nullopt;
    }
    const auto className = item["class"].get<std::string>();
    const auto cls = Classes().find(className);
    if (cls == Classes().end()) {
        check.fail(where, "unknown class '" + className + "'");
        return std::nullopt;
    }
    control.controlClass = cls->second.controlClass;
    const auto rect = check.numbers(item["rect"], 4, -32768, where + " rect");
    if (rect.size() == 4) {
        control.x = rect[0];
        control.y = rect[1];
        control.width = rect[2];
        control.height = rect[3];
        if (control.width < 0 || control.height < 0) {
            check.fail(where, "rect has a negative width or height");
        }
    }
    if (item.contains("style")) {
        auto known = cls->second.styles;
        known.emplace("hidden", qz::res::style::kHidden);
        known.emplace("disabled", qz::res::style::kDisabled);
        control.style = check.styles(item["style"], known, where + " style");
    }
    if (item.contains("text")) {
        control.text = check.text(item["text"], where + " text");
    }
    const bool pictured = (control.style & (style::kBitmap | style::kIcon)) != 0;
    if ((control.style & style::kBitmap) && (control.style & style::kIcon)) {
        check.fail(where, "'bitmap' and 'icon' exclude each other");
    }
    if (item.contains("image")) {
        if (!pictured) {
            check.fail(where, "'image' needs the style 'bitmap' or 'icon'");
        }
        control.image = static_cast<std::uint16_t>(check.integer(item["image"], 1, 0xFFFF, where + " image").value_or(0));
    } else if (pictured) {
        check.fail(where, "a 'bitmap' or 'icon' static needs 'image'");
    }
    return control;
}

}  // namespace

std::optional<qz::res::DialogTemplate> ParseDialogTemplate(const std::filesystem::path& path, std::string_view text,
                                                           Diagnostics& diagnostics) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        diagnostics.error(path, LineOf(text, e.byte == 0 ? 0 : e.byte - 1), std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    }
    Checker check(path, diagnostics);
    if (!root.is_object()) {
        check.fail("", "a dialog template must be a JSON object");
        return std::nullopt;
    }
    check.onlyKeys(root, {"id", "caption", "size", "fontSize", "style", "controls"}, "");
    for (const char* required : {"id", "size", "controls"}) {
        if (!root.contains(required)) {
            check.fail("", std::string("'") + required + "' is missing");
        }
    }
    if (check.failed()) {
        return std::nullopt;
    }
    qz::res::DialogTemplate dialog;
    dialog.id = static_cast<std::uint16_t>(check.integer(root["id"], 1, 0xFFFF, "id").value_or(0));
    const auto fileId = IdFromFileName(path, diagnostics);
    if (!fileId) {
        return std::nullopt;
    }
    if (dialog.id != 0 && dialog.id != *fileId) {
        check.fail("", "id " + std::to_string(dialog.id) + " differs from the file name's " + std::to_string(*fileId));
    }
    if (root.contains("caption")) {
        dialog.caption = check.text(root["caption"], "caption");
    }
    const auto size = check.numbers(root["size"], 2, 1, "size");
    if (size.size() == 2) {
        dialog.width = size[0];
        dialog.height = size[1];
    }
    if (root.contains("fontSize")) {
        dialog.fontSize = static_cast<std::uint16_t>(check.integer(root["fontSize"], 1, 72, "fontSize").value_or(0));
    }
    if (root.contains("style")) {
        dialog.style = check.styles(root["style"], kDialogStyles, "style");
    }
    const json& controls = root["controls"];
    if (!controls.is_array()) {
        check.fail("", "'controls' must be an array");
        return std::nullopt;
    }
    std::set<std::uint16_t> ids;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (auto control = ParseControl(controls[i], i, check)) {
            // Several controls may share the "no id" values 0 and 0xFFFF.
            if (control->id != 0 && control->id != 0xFFFF && !ids.insert(control->id).second) {
                check.fail("controls[" + std::to_string(i) + "]", "id " + std::to_string(control->id) + " is used twice");
            }
            dialog.controls.push_back(std::move(*control));
        }
    }
    if (check.failed()) {
        return std::nullopt;
    }
    return dialog;
}

std::optional<qz::res::DialogTemplate> ReadDialogTemplate(const std::filesystem::path& path,
                                                          Diagnostics& diagnostics) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(path, 0, "cannot read the file");
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseDialogTemplate(path, text, diagnostics);
}

void AddDialogTemplate(const qz::res::DialogTemplate& dialog, ResourceSet& resources) {
    resources[{qz::res::RT_DIALOG, dialog.id, qz::res::kLanguageNeutral}] = qz::res::EncodeDialogTemplate(dialog);
}

}  // namespace qzrc
