#pragma once
// The worker thread of a port manager: it sleeps until woken, then runs the attached port's
// reader loop to its end, and sleeps again. It ends with its owner.

#include "platform/sys/CEvent.h"
#include "platform/sys/CThread.h"

#include <atomic>
#include <thread>

class CPort;

class CThreadMan {
public:
    // Starts the worker at the highest priority the user may set.
    CThreadMan();
    // Stops the attached port's loop, ends the worker and waits for it. A port that goes
    // first is detached (SetPort(nullptr)) before.
    ~CThreadMan();

    CThreadMan(const CThreadMan&) = delete;
    CThreadMan& operator=(const CThreadMan&) = delete;

    // The port whose loop the next wake runs; null for none.
    void SetPort(CPort* pPort);
    CPort* GetPort() const { return m_pPort.load(); }
    bool Wake();
    bool IsRunning() const { return m_thread.IsRunning(); }
    bool IsWorkerThread() const { return m_workerId.load() == std::this_thread::get_id(); }

private:
    void WorkerLoop();

    CEvent m_hQuit;
    CEvent m_hWake;
    std::atomic<CPort*> m_pPort{nullptr};
    std::atomic<std::thread::id> m_workerId;
    CThread m_thread;
};
