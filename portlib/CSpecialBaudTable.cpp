/*
 * Keeps one CFakeBaud2 record per port name in a map and moves the records between memory and the
 * text values of a settings store. The lookups, getters and setters take m_mutex and go through
 * RecordLocked, which makes a missing record on the spot, so even a query can grow the map. Load
 * parses the stored texts and adds the ports the map lacks; Save deletes the old values and writes
 * new ones from the map. SpecialBauds() fills the shared table on first use, and
 * SaveSpecialBauds() reaches it the same way, so loading comes before saving.
 */
#include "portlib/CSpecialBaudTable.h"

#include "portlib/CHKLM_all.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kSpecialSection = "SpecialComPorts";
constexpr std::string_view kCountValue = "NumEntries";
constexpr std::string_view kSpecialPrefix = "Special";
// After the port name: the ignore flag, the factor, the pair count and four pairs.
constexpr std::size_t kNumberFields = 3 + 2 * CFakeBaud2::kPairCount;

std::string SpecialValueName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Special%i", index);
    return name;
}

// The number of a "Special%i" value name; none for any other name.
std::optional<int> SpecialValueIndex(std::string_view name)
{
    if (!name.starts_with(kSpecialPrefix))
        return std::nullopt;
    const std::string_view digits = name.substr(kSpecialPrefix.size());
    int index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must fill the rest of the name, so "Special12x" is refused, and one too large for
    // an int comes back as an error. from_chars accepts a minus sign, so "Special-1" has to be
    // caught by the range check.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || index < 0)
        return std::nullopt;
    return index;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

template <class TNumber>
bool ParseNumber(std::string_view text, TNumber& number)
{
    text = Trimmed(text);
    // Success means that the whole trimmed text was the number. On "12x" the result is false
    // although number already holds 12, so a caller must not use it after a failure.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "name,ignore,factor,4,a1,h1,...,a4,h4", read from the right: the name may hold commas.
bool ParseRecord(std::string_view text, std::string& portName, CFakeBaud2& record)
{
    std::vector<std::string_view> numbers;
    std::size_t end = text.size();
    while (numbers.size() < kNumberFields) {
        // Each pass cuts off the last field and puts it in front of those found so far, so numbers
        // ends up in reading order. When the text starts with "A,B,0,1.5,4," and eight rates
        // follow, the eleven number fields are taken first and "A,B" remains as the name. Text
        // that runs out of commas earlier is no record.
        const std::size_t comma = text.rfind(',', end == 0 ? 0 : end - 1);
        if (comma == std::string_view::npos || end == 0)
            return false;
        numbers.insert(numbers.begin(), text.substr(comma + 1, end - comma - 1));
        end = comma;
    }
    portName = std::string(text.substr(0, end));
    int ignore = 0;
    int pairCount = 0;
    // from_chars also reads "inf" and "nan" as a double, so the factor needs the check for a
    // finite value besides the one for its sign.
    if (portName.empty() || !ParseNumber(numbers[0], ignore) || (ignore != 0 && ignore != 1) ||
        !ParseNumber(numbers[1], record.m_factor) || !std::isfinite(record.m_factor) ||
        record.m_factor <= 0.0 || !ParseNumber(numbers[2], pairCount) ||
        pairCount != CFakeBaud2::kPairCount)
        return false;
    record.m_bIgnore = ignore == 1;
    for (int i = 0; i < CFakeBaud2::kPairCount; ++i) {
        CFakeBaud2::CPair& pair = record.m_pairs[i];
        // Pair i sits behind the three leading fields: pair 0 in numbers 3 and 4, pair 3 in 9 and
        // 10.
        if (!ParseNumber(numbers[3 + 2 * static_cast<std::size_t>(i)], pair.applicationRate) ||
            !ParseNumber(numbers[4 + 2 * static_cast<std::size_t>(i)], pair.hardwareRate))
            return false;
    }
    return true;
}

} // namespace

// The caller holds m_mutex and keeps it while it uses the reference, which points into the map.
// That is why Lookup hands out a copy.
CFakeBaud2& CSpecialBaudTable::RecordLocked(std::string_view portName)
{
    auto found = m_records.find(portName);
    if (found == m_records.end())
        found = m_records.emplace(std::string(portName), CFakeBaud2()).first;
    return found->second;
}

CFakeBaud2 CSpecialBaudTable::Lookup(std::string_view portName)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName);
}

bool CSpecialBaudTable::SetFactor(std::string_view portName, double factor)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName).SetFactor(factor);
}

bool CSpecialBaudTable::SetPair(std::string_view portName, int index, std::uint32_t applicationRate,
                                std::uint32_t hardwareRate)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName).SetPair(index, applicationRate, hardwareRate);
}

bool CSpecialBaudTable::SetIgnore(std::string_view portName, bool ignore)
{
    std::lock_guard lock(m_mutex);
    RecordLocked(portName).m_bIgnore = ignore;
    return true;
}

bool CSpecialBaudTable::GetFactor(std::string_view portName, double* pFactor)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName).GetFactor(pFactor);
}

bool CSpecialBaudTable::GetPair(std::string_view portName, int index,
                                std::uint32_t* pApplicationRate, std::uint32_t* pHardwareRate)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName).GetPair(index, pApplicationRate, pHardwareRate);
}

bool CSpecialBaudTable::GetIgnore(std::string_view portName)
{
    std::lock_guard lock(m_mutex);
    return RecordLocked(portName).m_bIgnore;
}

void CSpecialBaudTable::Load(const CHKLM& store)
{
    // In the order of their numbers, so that of a port stored twice the first record counts;
    // "NumEntries" is not trusted, a hand-edited one may be anything.
    std::vector<std::pair<int, std::string>> values;
    for (std::string& name : store.ListValues(kSpecialSection))
        if (const std::optional<int> index = SpecialValueIndex(name))
            values.emplace_back(*index, std::move(name));
    // The pairs sort by the parsed number first, so "Special2" comes before "Special10", which an
    // order by name would turn round. The emplace below keeps a record that is already there.
    std::sort(values.begin(), values.end());
    std::lock_guard lock(m_mutex);
    for (const auto& [index, name] : values) {
        std::string portName;
        CFakeBaud2 record;
        if (ParseRecord(store.GetString(kSpecialSection, name), portName, record))
            m_records.emplace(std::move(portName), record);
    }
}

CMachineSaveResult CSpecialBaudTable::Save(CHKLM& store)
{
    std::lock_guard lock(m_mutex);
    // Every old record goes, also beyond a count that is wrong.
    for (const std::string& name : store.ListValues(kSpecialSection))
        if (SpecialValueIndex(name))
            store.DeleteValue(kSpecialSection, name);
    int count = 0;
    // Numbers are given afresh in the order of the port names, and a record with an empty format
    // uses none. Of three records with the second one empty, "Special0" and "Special1" are written
    // and the count is 2.
    for (const auto& [portName, record] : m_records) {
        const std::string format = record.Format();
        if (format.empty())
            continue;
        store.WriteString(kSpecialSection, SpecialValueName(count), portName + format);
        ++count;
    }
    if (count == 0)
        store.DeleteValue(kSpecialSection, kCountValue);
    else
        store.WriteInt(kSpecialSection, kCountValue, count);
    return store.Commit();
}

CSpecialBaudTable& SpecialBauds()
{
    static CSpecialBaudTable table;
    // The initializer of a local static runs once, and other threads that arrive meanwhile wait
    // for it. So no caller gets the table before Load has returned.
    static const bool loaded = [] {
        const CHKLM_all store;
        table.Load(store);
        return true;
    }();
    static_cast<void>(loaded);
    return table;
}

CMachineSaveResult SaveSpecialBauds()
{
    CHKLM_all store(std::string(kPortLibKeyName), CHKLM::EWrites::Batched);
    // SpecialBauds() loads the stored records, if that has not happened yet, before Save deletes
    // them; a save as the very first use therefore does not start from an empty table.
    return SpecialBauds().Save(store);
}
