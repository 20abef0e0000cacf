// Device texts turned into ISO 8859-1.
#include "platform/hid/HidText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HidTextTest, Utf8BecomesLatin1WithQuestionMarksForTheRest)
{
    struct CCase {
        std::string utf8;
        std::string latin1;
    };
    const CCase cases[] = {
        {"HID POS Scanner", "HID POS Scanner"},
        {"Caf\xC3\xA9 \xC2\xB5", "Caf\xE9 \xB5"},
        {"\xE2\x82\xAC 5", "? 5"},                 // euro sign, beyond ISO 8859-1
        {"\xF0\x9F\x98\x80!", "?!"},               // four-byte sequence
        {"ab\xC3", "ab?"},                         // sequence cut at the end
        {"\x80x\xC3(", "?x?("},                    // stray continuation, broken sequence
        {"", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Latin1FromUtf8(c.utf8), c.latin1);
    }
}

TEST(HidTextTest, Utf16BecomesLatin1WithOneQuestionMarkPerCharacter)
{
    const std::vector<std::uint16_t> units = {'S', 0x00FC, 0x20AC, 0xD83D, 0xDE00, 0xDC00, 'x'};
    // The pair is one character; the lone low surrogate another.
    EXPECT_EQ(Latin1FromUtf16(units), "S\xFC???x");
}

} // namespace
