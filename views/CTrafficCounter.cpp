// Counts since the reset, the rate, and the refresh timer that runs while data comes.
#include "views/CTrafficCounter.h"

#include "terminal/CTermDoc.h"

CTrafficCounter::CTrafficCounter()
{
    m_clock.start();
    // The timeout only wakes the event loop, which updates the panes before it sleeps.
    m_refresh.setInterval(kRefreshMs);
}

void CTrafficCounter::Reset(const CTermDoc* document)
{
    m_rxBase = document ? document->GetRxByteCount() : 0;
    m_txBase = document ? document->GetTxByteCount() : 0;
    m_rxRate.Reset();
}

std::string CTrafficCounter::PaneText(const CTermDoc* document)
{
    const std::uint64_t rx = document ? document->GetRxByteCount() - m_rxBase : 0;
    const std::uint64_t tx = document ? document->GetTxByteCount() - m_txBase : 0;
    const std::int64_t now = m_clock.elapsed();
    m_rxRate.AddSample(now, rx);
    const std::uint64_t rate = m_rxRate.Rate(now, rx);
    if (rate > 0 && !m_refresh.isActive())
        m_refresh.start();
    else if (rate == 0 && m_refresh.isActive())
        m_refresh.stop();
    return "Rx " + std::to_string(rx) + " Tx " + std::to_string(tx) + " " + std::to_string(rate) +
           " B/s";
}
