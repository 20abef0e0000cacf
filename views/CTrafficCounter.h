#pragma once
// The traffic pane of a terminal: bytes received and sent since the last Clear Window, and
// the receive rate over the last second. The counts are the document's; while the rate is
// not 0 a timer wakes the user interface, so the pane falls back to 0 when the data stops.

#include "views/CRateMeter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>

class CTermDoc;

class CTrafficCounter : public QObject {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 250;

    CTrafficCounter();

    // From now on the counts start at the document's present ones.
    void Reset(const CTermDoc* document);
    // The pane's text, "Rx <count> Tx <count> <rate> B/s", with a sample of the count.
    std::string PaneText(const CTermDoc* document);

private:
    CRateMeter m_rxRate;
    QElapsedTimer m_clock;
    QTimer m_refresh;
    std::uint64_t m_rxBase = 0;
    std::uint64_t m_txBase = 0;
};
