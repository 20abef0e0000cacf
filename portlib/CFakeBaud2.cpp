/*
 * Rewrites a requested baud rate by a small per-port record and prints that record as text.
 * MapBaud lets the first rule that applies decide: the ignore flag, then the pair table, then the
 * factor. The setters store what they get and check just the pair index, so an unusable factor
 * shows up in MapBaud as rate 0.
 */
#include "portlib/CFakeBaud2.h"

#include <cmath>
#include <cctype>
#include <charconv>
#include <iterator>

std::uint32_t CFakeBaud2::MapBaud(std::uint32_t requested) const
{
    if (m_bIgnore)
        return requested;
    for (const CPair& pair : m_pairs) {
        // An applicationRate of 0 ends the table: with slot 1 empty, a pair in slot 2 is not
        // looked at.
        if (pair.applicationRate == 0)
            break;
        if (pair.hardwareRate == requested)
            return pair.applicationRate;
    }
    // The fraction is cut off, not rounded: 9601 at factor 0.5 gives 4800.5 and so 4800.
    const double mapped = std::trunc(static_cast<double>(requested) * m_factor);
    // Written as a negation so that a NaN product fails too. The test must precede the cast, since
    // converting an out-of-range double is undefined; 4000000 at factor 2000 is 8000000000 and
    // returns 0.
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

// Printed without the C library's locale: a decimal comma would split the factor in two.
std::string CFakeBaud2::Format() const
{
    bool changesRates = m_factor != 1.0;
    for (const CPair& pair : m_pairs)
        changesRates = changesRates || pair.applicationRate != 0 || pair.hardwareRate != 0;
    if (!changesRates)
        return {};
    // Room enough: sign, 14 digits, point and an exponent such as e+308 make 21 characters.
    char factor[32];
    const auto printed = std::to_chars(std::begin(factor), std::end(factor), m_factor,
                                       std::chars_format::general, 14);
    std::string result = m_bIgnore ? ",1," : ",0,";
    // to_chars writes no terminating zero, so its end pointer bounds the loop. Upper case affects
    // the exponent: 1e-05 becomes 1E-05.
    for (const char* c = factor; c != printed.ptr; ++c)
        result += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    result += ",4";
    // The "4" above is literal text, so a changed pair count must stop the build here. Factor 1.5
    // with the ignore flag off and no pairs gives ",0,1.5,4,0,0,0,0,0,0,0,0".
    static_assert(kPairCount == 4);
    for (const CPair& pair : m_pairs) {
        result += ',';
        result += std::to_string(pair.applicationRate);
        result += ',';
        result += std::to_string(pair.hardwareRate);
    }
    return result;
}
