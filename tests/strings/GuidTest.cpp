// Identifier text form, the parsing rules and the generator.
#include "strings/CGuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Exercises an identifier as a value: parsed from text, printed in upper case, tested for null and
// generated. The sample has different digits in every part, so bytes stored or printed in the
// wrong order would show in the round trip.
constexpr const char* kSample = "0123ABCD-4567-89AB-CDEF-0123456789AB";

TEST(GuidTest, TextFormRoundTripsAndParsingAcceptsEitherCase)
{
    CGuid guid;
    EXPECT_TRUE(guid.IsNull());
    EXPECT_EQ(guid.ToText(), "00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(guid.Parse(kSample));
    EXPECT_EQ(guid.ToText(), kSample);
    ASSERT_TRUE(guid.Parse("0123abcd-4567-89ab-cdef-0123456789ab"));
    EXPECT_EQ(guid.ToText(), kSample);
    // Short fields are filled with zeros on the left, so 1 becomes 00000001. The last field ends
    // after its twelve digits, 89ABCDEF0123, and the text behind it is ignored.
    ASSERT_TRUE(guid.Parse("1-2-3-4567-89ABCDEF0123 and more")) << "fields of at most n digits";
    EXPECT_EQ(guid.ToText(), "00000001-0002-0003-4567-89ABCDEF0123");
}

TEST(GuidTest, AFailedParseLeavesTheIdentifier)
{
    // Among these are braces, a blank for a dash, a missing dash, a ninth digit in the first part
    // and a last part two digits short.
    const char* bad[] = {
        "",
        "XYZ",
        "{0123ABCD-4567-89AB-CDEF-0123456789AB}",
        "0123ABCD 4567-89AB-CDEF-0123456789AB",
        "0123ABCD-4567-89AB-CDEF0123456789AB",
        "0123ABCDE-4567-89AB-CDEF-0123456789AB",
        "0123ABCD-4567-89AB-CDEF-0123456789",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        CGuid guid;
        // Loaded with a known value first, so that a parse which fails halfway and has already
        // stored some parts is noticed.
        ASSERT_TRUE(guid.Parse(kSample));
        EXPECT_FALSE(guid.Parse(text));
        EXPECT_EQ(guid.ToText(), kSample);
    }
}

TEST(GuidTest, NullLooksOnlyAtTheFirstThreeParts)
{
    CGuid guid;
    // The last two parts are all ones and the identifier still counts as null.
    ASSERT_TRUE(guid.Parse("00000000-0000-0000-FFFF-FFFFFFFFFFFF"));
    EXPECT_TRUE(guid.IsNull());
    ASSERT_TRUE(guid.Parse("00000000-0000-0001-0000-000000000000"));
    EXPECT_FALSE(guid.IsNull());
}

TEST(GuidTest, CreatedIdentifiersAreRandomVersionFour)
{
    // The 4 that opens the third part is the version; 8, 9, A or B opening the fourth are the
    // values whose top two bits are 10, the standard variant.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = CGuid::Create().ToText();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // The set drops duplicates, so fewer than 200 means that an identifier came twice.
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
