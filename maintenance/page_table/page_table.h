// The wizard's pages: one row per page, in the order the sheet adds them
// (which sets the next and the previous page), with its template id and how
// it is made from the context it is given. The table stands above the
// procedures, whose pages it names; the sheet only reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ui/wizard.h"

namespace servicetool {

class PageContext;

using PageMaker = std::unique_ptr<ui::PropertyPage> (*)(PageContext& context);

struct PageRow {
    std::uint16_t dialogId;
    PageMaker make;
};

// The maker of a page class constructed with its context.
template <class Page>
std::unique_ptr<ui::PropertyPage> MakePage(PageContext& context) {
    return std::make_unique<Page>(context);
}

// The 52 rows.
std::span<const PageRow> RuloPageRows();

}  // namespace servicetool
