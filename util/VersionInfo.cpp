// Version texts looked up language by language in a fixed order: German, English, neutral.
#include "util/VersionInfo.h"

namespace {

// Finds version texts by key in a list of language blocks and returns the first match. The named
// getters pass fixed keys to this lookup over the program's own resource, and the product version
// also goes through the prefix rule.
constexpr unsigned kUnicodeCodePage = 1200;
constexpr unsigned kLanguageOrder[] = {1031, 1033, 0};

} // namespace

std::string GetVersionString(std::string_view key, std::span<const CVersionBlock> resource)
{
    if (resource.empty())
        return "Bad resource data";
    // Language is the outer loop, so its order outranks block order: a key in a 1031 block wins
    // over an earlier 1033 block. A block without the key does not end the search.
    for (const unsigned language : kLanguageOrder) {
        for (const CVersionBlock& block : resource) {
            if (block.language != language || block.codePage != kUnicodeCodePage)
                continue;
            for (const CVersionValue& value : block.values) {
                if (value.key == key)
                    return std::string(value.value);
            }
        }
    }
    return {};
}

std::string GetVersionString(std::string_view key)
{
    return GetVersionString(key, ProgramVersionResource());
}

// "3.0" becomes "V 3.0" and "V3.0" stays. The test is case-sensitive, and an empty version gives
// "V " alone.
std::string WithVersionPrefix(std::string_view version)
{
    if (!version.empty() && version.front() == 'V')
        return std::string(version);
    return "V " + std::string(version);
}

std::string GetProductName()
{
    return GetVersionString("ProductName");
}

std::string GetProductVersion()
{
    return WithVersionPrefix(GetVersionString("ProductVersion"));
}

std::string GetCompanyName()
{
    return GetVersionString("CompanyName");
}

std::string GetLegalNotice()
{
    return GetVersionString("LegalCopyright");
}
