#include "portlib/CSpecialBaudTable.h"

#include "portlib/CHKLM_all.h"

#include <cstdio>

namespace {

constexpr std::string_view kSpecialSection = "SpecialComPorts";
constexpr std::string_view kCountValue = "NumEntries";

std::string SpecialValueName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Special%i", index);
    return name;
}

} // namespace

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

void CSpecialBaudTable::Save(CHKLM& store)
{
    std::lock_guard lock(m_mutex);
    const int oldCount = store.GetInt(kSpecialSection, kCountValue, 0);
    for (int i = 0; i < oldCount; ++i)
        store.DeleteValue(kSpecialSection, SpecialValueName(i));
    int count = 0;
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
}

CSpecialBaudTable& SpecialBauds()
{
    static CSpecialBaudTable table;
    return table;
}

void SaveSpecialBauds()
{
    CHKLM_all store;
    SpecialBauds().Save(store);
}
