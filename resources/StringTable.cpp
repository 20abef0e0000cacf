// The table itself is data, one include file per subsystem in strings/.
#include "resources/StringTable.h"

#include "resources/ResourceIds.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace {

using namespace ResourceIds;
using CEntry = std::pair<unsigned, std::string_view>;

constexpr CEntry kEntries[] = {
#include "resources/strings/PortStrings.inc"
#include "resources/strings/StringStrings.inc"
#include "resources/strings/ShellStrings.inc"
#include "resources/strings/CommandStrings.inc"
#include "resources/strings/ViewStrings.inc"
#include "resources/strings/DialogStrings.inc"
// Time stamps, search, Send Break and the traffic pane.
#include "resources/strings/TermExtrasStrings.inc"
// Capture to a file.
#include "resources/strings/CaptureStrings.inc"
// File transfers through lrzsz.
#include "resources/strings/TransferStrings.inc"
};

constexpr bool HasNoIdTwice()
{
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
        for (std::size_t j = i + 1; j < std::size(kEntries); ++j)
            if (kEntries[i].first == kEntries[j].first)
                return false;
    return true;
}
// Two texts under one id would leave one of them unreachable, depending on the sort.
static_assert(HasNoIdTwice(), "two texts of the string table share an id");

// Sorted once, so the include files can stay in the order a reader expects.
std::span<const CEntry> SortedEntries()
{
    static const auto sorted = [] {
        std::array<CEntry, std::size(kEntries)> entries{};
        std::copy(std::begin(kEntries), std::end(kEntries), entries.begin());
        std::sort(entries.begin(), entries.end(),
                  [](const CEntry& a, const CEntry& b) { return a.first < b.first; });
        return entries;
    }();
    return sorted;
}

const CEntry* Find(unsigned id)
{
    const auto entries = SortedEntries();
    const auto found =
        std::lower_bound(entries.begin(), entries.end(), id,
                         [](const CEntry& e, unsigned key) { return e.first < key; });
    return found != entries.end() && found->first == id ? &*found : nullptr;
}

} // namespace

std::string_view LoadResourceString(unsigned id)
{
    const CEntry* entry = Find(id);
    return entry ? entry->second : std::string_view{};
}

bool HasResourceString(unsigned id)
{
    return Find(id) != nullptr;
}
