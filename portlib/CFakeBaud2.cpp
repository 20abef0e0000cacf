#include "portlib/CFakeBaud2.h"

#include <cmath>
#include <cstdio>

std::uint32_t CFakeBaud2::MapBaud(std::uint32_t requested) const
{
    if (m_bIgnore)
        return requested;
    for (const CPair& pair : m_pairs) {
        if (pair.applicationRate == 0)
            break;
        if (pair.hardwareRate == requested)
            return pair.applicationRate;
    }
    const double mapped = std::trunc(static_cast<double>(requested) * m_factor);
    if (!(mapped >= 0.0) || mapped > 4294967295.0)
        return 0;
    return static_cast<std::uint32_t>(mapped);
}

bool CFakeBaud2::SetFactor(double factor)
{
    m_factor = factor;
    return true;
}

bool CFakeBaud2::GetFactor(double* pFactor) const
{
    if (pFactor)
        *pFactor = m_factor;
    return true;
}

bool CFakeBaud2::SetPair(int index, std::uint32_t applicationRate, std::uint32_t hardwareRate)
{
    if (index < 0 || index >= kPairCount)
        return false;
    m_pairs[index] = {applicationRate, hardwareRate};
    return true;
}

bool CFakeBaud2::GetPair(int index, std::uint32_t* pApplicationRate,
                         std::uint32_t* pHardwareRate) const
{
    if (index < 0 || index >= kPairCount)
        return false;
    if (pApplicationRate)
        *pApplicationRate = m_pairs[index].applicationRate;
    if (pHardwareRate)
        *pHardwareRate = m_pairs[index].hardwareRate;
    return true;
}

std::string CFakeBaud2::Format() const
{
    bool changesRates = m_factor != 1.0;
    for (const CPair& pair : m_pairs)
        changesRates = changesRates || pair.applicationRate != 0 || pair.hardwareRate != 0;
    if (!changesRates)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, ",%i,%.14G,%i", m_bIgnore ? 1 : 0, m_factor, kPairCount);
    std::string result = text;
    for (const CPair& pair : m_pairs) {
        std::snprintf(text, sizeof text, ",%i,%i", static_cast<int>(pair.applicationRate),
                      static_cast<int>(pair.hardwareRate));
        result += text;
    }
    return result;
}
