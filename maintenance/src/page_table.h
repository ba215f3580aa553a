// The wizard's pages: one row per page, in the order the sheet adds them
// (which sets the next and the previous page), with its template id and how
// it is made. The table itself (page_table/) stands above the procedures,
// whose pages it names; the sheet only reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ui/wizard.h"

namespace servicetool {

class CRuloSheet;

using PageMaker = std::unique_ptr<ui::PropertyPage> (*)(CRuloSheet& sheet);

struct PageRow {
    std::uint16_t dialogId;
    PageMaker make;
};

// The maker of a page class constructed with its sheet.
template <class Page>
std::unique_ptr<ui::PropertyPage> MakePage(CRuloSheet& sheet) {
    return std::make_unique<Page>(sheet);
}

// The 52 rows.
std::span<const PageRow> RuloPageRows();


}  // namespace servicetool
