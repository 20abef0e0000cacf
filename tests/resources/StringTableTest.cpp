// The string table holds the port texts under their ids.
#include "resources/ResourceIds.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

namespace {

// Looks up port texts by id and compares them to the letter, line breaks included; then walks the
// whole range 13100 to 13155 to see that it has no gap, and finally asks for ids that have no
// text.
TEST(StringTableTest, PortMessagesAndValueTexts)
{
    const std::pair<unsigned, const char*> cases[] = {
        {13100, "110"},
        {13101, "115.2k"},
        {13105, "166.6k"},
        {13125, "Space"},
        {13132, "8"},
        {ResourceIds::kComPortNotOpened, "The com port could not be opened.\nRetry?"},
        {ResourceIds::kDeviceInUse, "Device could not be opend.\nIs Com Port already in use?"},
        {13145, "A timeout occured.."},
        {13152, "Hardware (DTR/DSR)"},
        {13155, "500K"},
    };
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(HasResourceString(id));
        EXPECT_EQ(LoadResourceString(id), text);
    }
    for (unsigned id = 13100; id <= 13155; ++id)
        EXPECT_TRUE(HasResourceString(id)) << id;
}

// A missing id gives an empty text instead of failing, so only HasResourceString can tell a
// missing text from an empty one.
TEST(StringTableTest, UnknownIdGivesNothing)
{
    EXPECT_FALSE(HasResourceString(1));
    EXPECT_EQ(LoadResourceString(1), "");
    EXPECT_EQ(LoadResourceString(99999), "");
}

} // namespace
