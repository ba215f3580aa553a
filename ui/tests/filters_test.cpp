// MFC filter strings to Qt name filters.
#include <gtest/gtest.h>

#include "ui/modal.h"

namespace {

using Filters = std::vector<std::u16string>;

TEST(QtFilters, PairsBecomeNameAndSpaceSeparatedPatterns) {
    EXPECT_EQ(ui::QtFilters(u"YMK8FFile (*.ymk8f;*.ymk8;*.ymkj;*.ymk5)|*.ymk8f;*.ymk8;*.ymkj;*.ymk5|"
                            u"All files (*.*)|*.*||"),
              (Filters{u"YMK8FFile (*.ymk8f *.ymk8 *.ymkj *.ymk5)", u"All files (*)"}));
    // A single closing bar, and a name without its own pattern list.
    EXPECT_EQ(ui::QtFilters(u"Trans File (*.ymtr)|*.ymtr|All Files (*.*)|*.*|"),
              (Filters{u"Trans File (*.ymtr)", u"All Files (*)"}));
    EXPECT_EQ(ui::QtFilters(u"Text|*.txt"), (Filters{u"Text (*.txt)"}));
}

TEST(QtFilters, EmptyOrOddInputGivesWhatIsComplete) {
    EXPECT_TRUE(ui::QtFilters(u"").empty());
    EXPECT_TRUE(ui::QtFilters(u"||").empty());
    EXPECT_EQ(ui::QtFilters(u"Text|*.txt|Dangling"), (Filters{u"Text (*.txt)"}));
}

}  // namespace
