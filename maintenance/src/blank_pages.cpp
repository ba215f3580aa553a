#include "blank_pages.h"

#include <vector>

#include "page_table.h"

namespace servicetool {
namespace {

std::vector<std::vector<unsigned char>> EncodeBlankTemplates() {
    std::vector<std::vector<unsigned char>> encoded;
    for (const PageRow& row : RuloPageRows()) {
        qz::res::DialogTemplate blank;
        blank.id = row.dialogId;
        blank.width = kBlankPageWidth;
        blank.height = kBlankPageHeight;
        encoded.push_back(qz::res::EncodeDialogTemplate(blank));
    }
    return encoded;
}

std::vector<qz::res::Resource> ResourcesOf(const std::vector<std::vector<unsigned char>>& encoded) {
    std::vector<qz::res::Resource> resources;
    const auto rows = RuloPageRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        resources.push_back({qz::res::RT_DIALOG, rows[i].dialogId, qz::res::kLanguageNeutral, encoded[i].data(),
                             encoded[i].size()});
    }
    return resources;
}

// Members in this order: each is made from the one before it.
struct BlankTemplates {
    std::vector<std::vector<unsigned char>> encoded = EncodeBlankTemplates();
    std::vector<qz::res::Resource> resources = ResourcesOf(encoded);
    qz::res::Module module{resources};
};

}  // namespace

const qz::res::Module& BlankPageTemplates() {
    static const BlankTemplates templates;
    return templates.module;
}

}  // namespace servicetool
