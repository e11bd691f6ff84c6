#include "knobs/KnobCatalog.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ptx;

// Every Knob's help text is "long description\nshort name", the short name
// being the one the table gives (the published ones are checked against the
// table in KnobTableTest).
TEST(KnobHelpText, EveryKnobHasADescriptionAndItsShortName)
{
    const KnobCatalog& catalog = KnobCatalog::instance();
    for (const KnobInfo& row : catalog.rows()) {
        const std::string_view help = resourceString(kKnobHelpTextBase + row.index);
        SCOPED_TRACE(row.index);
        ASSERT_EQ(std::count(help.begin(), help.end(), '\n'), 1);
        const std::size_t lineBreak = help.find('\n');
        EXPECT_GT(lineBreak, 0u);
        EXPECT_EQ(help.substr(lineBreak + 1), catalog.shortName(row.index));
        EXPECT_FALSE(catalog.shortName(row.index).empty());
    }
    EXPECT_EQ(resourceString(10014), "Transposes every note the instance sends, in semitones\nTranspose");
}

TEST(KnobHelpText, UnknownIdentifiersGiveNoText)
{
    for (int id : {0, -1, 9999, 10008, 10967, 20014})
        EXPECT_TRUE(resourceString(id).empty()) << id;
}
