#pragma once
// Send Break of a terminal: the port's line is held in the break state for the set length and
// let go by a timer, so the user interface never waits for the break to end.

#include <QObject>
#include <QTimer>

class CPortMan;

class CBreakSender : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultLengthMs = 250;
    static constexpr int kMinLengthMs = 10;
    static constexpr int kMaxLengthMs = 10000;

    explicit CBreakSender(CPortMan& portMan);
    // A break that runs is let go at once.
    ~CBreakSender() override;

    // Out-of-range lengths are taken as the nearest allowed one.
    void SetLength(int lengthMs);
    int GetLength() const { return m_lengthMs; }

    // Whether Send Break can start now: the port has a line and no break runs.
    bool CanStart() const;
    bool IsRunning() const { return m_timer.isActive(); }
    // Starts a break; false when the port refused it (its reason from GetErrorMessageId).
    bool Start();

private:
    void Finish();

    CPortMan& m_portMan;
    QTimer m_timer;
    int m_lengthMs = kDefaultLengthMs;
};
