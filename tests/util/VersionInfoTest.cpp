// Version texts: the language order and the "V " rule.
#include "util/VersionInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionInfoTest, VersionPrefixRule)
{
    // Only a capital V counts as an existing prefix, so "v2" becomes "V v2". "V3" stays as it is,
    // with no blank inserted, and an empty version gives the bare prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"3.2.0.62", "V 3.2.0.62"}, {"V3", "V3"}, {"V 1.0", "V 1.0"}, {"v2", "V v2"}, {"", "V "}};
    for (const auto& [version, expected] : cases) {
        SCOPED_TRACE(version);
        EXPECT_EQ(WithVersionPrefix(version), expected);
    }
}

TEST(VersionInfoTest, LanguagesAreTriedGermanEnglishNeutral)
{
    const CVersionValue german[] = {{"ProductName", "Deutsch"}};
    const CVersionValue english[] = {{"ProductName", "English"}, {"CompanyName", "Co"}};
    const CVersionValue neutral[] = {{"ProductName", "Neutral"}, {"Extra", "only here"}};
    const CVersionValue french[] = {{"ProductName", "Francais"}};
    // The German block stands last and the neutral one first, so the results come from the
    // language order and not from the order in the array.
    const CVersionBlock all[] = {
        {0, 1200, neutral}, {1036, 1200, french}, {1033, 1200, english}, {1031, 1200, german}};
    EXPECT_EQ(GetVersionString("ProductName", all), "Deutsch");
    EXPECT_EQ(GetVersionString("CompanyName", all), "Co") << "German block lacks it";
    EXPECT_EQ(GetVersionString("Extra", all), "only here");
    EXPECT_EQ(GetVersionString("Missing", all), "");

    const CVersionBlock englishOnly[] = {{1033, 1200, english}};
    EXPECT_EQ(GetVersionString("ProductName", englishOnly), "English");
    // The language fits but the code page is 1252 instead of 1200, so the block is passed over and
    // the text is empty. Having no blocks at all gives a fixed message instead.
    const CVersionBlock wrongCodePage[] = {{1033, 1252, english}};
    EXPECT_EQ(GetVersionString("ProductName", wrongCodePage), "");
    EXPECT_EQ(GetVersionString("ProductName", {}), "Bad resource data");
}

TEST(VersionInfoTest, ProgramResourceComesFromTheBuild)
{
    EXPECT_EQ(GetProductName(), "KOB3");
    // The macro must be a string literal, since it is joined to "V " at compile time.
    EXPECT_EQ(GetProductVersion(), "V " KOB3_TEST_PROJECT_VERSION);
    EXPECT_FALSE(GetLegalNotice().empty());
    EXPECT_FALSE(GetCompanyName().empty());
}

} // namespace
