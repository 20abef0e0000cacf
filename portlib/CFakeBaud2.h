#pragma once
// How one port's rates are rewritten before they reach the driver: a factor for cards with a
// non-standard crystal, and up to four discrete replacements.

#include <cstdint>
#include <string>

class CFakeBaud2 {
public:
    static constexpr int kPairCount = 4;

    // The rate to program for a requested one. 0 when the factor leaves the 32-bit range:
    // no driver takes that, so the open fails instead of running at a wrapped rate.
    std::uint32_t MapBaud(std::uint32_t requested) const;

    bool SetFactor(double factor);
    bool GetFactor(double* pFactor) const;
    // False for an index above 3.
    bool SetPair(int index, std::uint32_t applicationRate, std::uint32_t hardwareRate);
    bool GetPair(int index, std::uint32_t* pApplicationRate, std::uint32_t* pHardwareRate) const;

    // ",ignore,factor,4" and four ",application,hardware" pairs; empty for a record that
    // changes no rate (factor 1.0, all rates 0), whatever its ignore flag.
    std::string Format() const;

    bool m_bIgnore = true;
    double m_factor = 1.0;
    struct CPair {
        std::uint32_t applicationRate = 0;
        std::uint32_t hardwareRate = 0;
    };
    CPair m_pairs[kPairCount];
};
