#pragma once
// The application timer: every interval it delivers one command, like a menu command, to
// each registered target, head first. Terminal documents register while they are open.
//
// Used on the user-interface thread only; the list does not own its targets.

#include <cstddef>
#include <memory>
#include <vector>

class CCmdTarget;
class QTimer;

class CAppTimer {
public:
    // The one timer of the application.
    static CAppTimer& Instance();

    CAppTimer();
    ~CAppTimer();
    CAppTimer(const CAppTimer&) = delete;
    CAppTimer& operator=(const CAppTimer&) = delete;

    // Starts (or restarts) the system timer that delivers commandId every intervalMs.
    void Start(int intervalMs, unsigned commandId);
    // Stops the system timer; the application calls it before its event loop goes away.
    void Stop();
    // The system timer's id; 0 while it is not running.
    int GetTimerId() const;
    unsigned GetCommandId() const { return m_commandId; }

    // Sends the command to every target in list order, leaving out targets that an earlier
    // handler of the same tick unregistered; the number of targets reached.
    std::size_t Deliver(unsigned commandId);
    // Inserts at the head of the list.
    void AddTarget(CCmdTarget* target);
    // Removes the first entry that holds the target.
    void RemoveTarget(CCmdTarget* target);

private:
    std::vector<CCmdTarget*> m_targets;
    std::unique_ptr<QTimer> m_timer;
    unsigned m_commandId = 0;
};
