#pragma once
// SurePOS scanner interfaces in SIO mode: an input report only signals, through its status
// bits, that data wait in a feature report, which the reader then fetches. Output reports are
// 0x00, length + 4, 0x00, 0x08, 0x00, bytes.

#include "portlib/CPortHidBase.h"

#include <array>

class CPortHidSurePosSio : public CPortHidBase {
public:
    static constexpr std::size_t kDataReportBytes = 250;

    explicit CPortHidSurePosSio(CDcb* pOwner);
    ~CPortHidSurePosSio() override;

    bool ApplySettings() override;

protected:
    void DeliverInput(const unsigned char* data, unsigned count) override;

private:
    void FetchData();

    // The reader's buffer for the data feature report.
    std::array<std::uint8_t, kDataReportBytes> m_dataReport{};
};
