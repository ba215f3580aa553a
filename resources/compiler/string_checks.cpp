#include "string_checks.h"

#include <map>

#include "printf_conversions.h"
#include "platform/resources.h"

namespace qzrc {

namespace {

std::string Spellings(const std::vector<PrintfConversion>& conversions) {
    if (conversions.empty()) {
        return "none";
    }
    std::string out;
    for (const auto& c : conversions) {
        out += (out.empty() ? "" : " ") + c.spelling;
    }
    return out;
}

bool SameKinds(const std::vector<PrintfConversion>& a, const std::vector<PrintfConversion>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) {
            return false;
        }
    }
    return true;
}

std::string Where(const StringTable& table, const StringEntry& entry) {
    return table.path.string() + ":" + std::to_string(entry.line);
}

void CompareWithReference(const StringTable& reference, const StringTable& table, Diagnostics& diagnostics) {
    std::map<std::uint16_t, const StringEntry*> referenceById;
    for (const auto& entry : reference.entries) {
        referenceById.emplace(entry.id, &entry);
    }
    std::map<std::uint16_t, const StringEntry*> translatedById;
    for (const auto& entry : table.entries) {
        translatedById.emplace(entry.id, &entry);
        const auto found = referenceById.find(entry.id);
        if (found == referenceById.end()) {
            diagnostics.error(table.path, entry.line,
                              "string id " + std::to_string(entry.id) + " is not in the reference table " +
                                  reference.path.string());
            continue;
        }
        // An empty entry is never loaded (it reads as missing), so no
        // arguments are ever formatted into it.
        if (entry.text.empty()) {
            continue;
        }
        const auto expected = PrintfConversions(found->second->text);
        const auto actual = PrintfConversions(entry.text);
        if (!SameKinds(expected, actual)) {
            diagnostics.error(table.path, entry.line,
                              "string id " + std::to_string(entry.id) + " has the printf conversions " +
                                  Spellings(actual) + " but its reference text has " + Spellings(expected) +
                                  " (" + Where(reference, *found->second) + ")");
        }
    }
    for (const auto& entry : reference.entries) {
        if (!translatedById.contains(entry.id)) {
            diagnostics.error(reference.path, entry.line,
                              "string id " + std::to_string(entry.id) + " has no text in " + table.path.string());
        }
    }
}

}  // namespace

void CheckStringTables(const std::vector<StringTable>& tables, Diagnostics& diagnostics) {
    std::map<std::uint16_t, const StringTable*> byLanguage;
    for (const auto& table : tables) {
        const auto [first, inserted] = byLanguage.emplace(table.language, &table);
        if (!inserted) {
            diagnostics.error(table.path, 0,
                              "a second table for language " + std::to_string(table.language) + " (first: " +
                                  first->second->path.string() + ")");
        }
    }
    const auto reference = byLanguage.find(kReferenceLanguage);
    if (reference == byLanguage.end()) {
        return;
    }
    for (const auto& [language, table] : byLanguage) {
        if (language != kReferenceLanguage && language != qz::res::kLanguageNeutral) {
            CompareWithReference(*reference->second, *table, diagnostics);
        }
    }
}

}  // namespace qzrc
