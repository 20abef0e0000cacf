#pragma once
// Carries a transfer program's bytes for a port that has no descriptor to lend (HID, bulk,
// network): the program gets one end of a stream pair; the port's reader hands what it
// receives to the other end, and a thread of the relay writes what the program sends to the
// port.

#include "platform/sys/CEvent.h"
#include "platform/sys/CStreamPair.h"
#include "portlib/TSpecificPortFunctor2.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class CPortMan;

class CTransferRelay {
public:
    // How long Stop waits for the program's last bytes to reach the port.
    static constexpr int kDrainMs = 2000;

    // The manager must outlive the relay.
    explicit CTransferRelay(CPortMan& portMan);
    // Stops the thread; the hand-over must have ended.
    ~CTransferRelay();
    CTransferRelay(const CTransferRelay&) = delete;
    CTransferRelay& operator=(const CTransferRelay&) = delete;

    // Takes the port over from the reader's callback; false when the port is off line or
    // taken already.
    bool Start();
    // The program's descriptor, until CloseProgramFd once it has its copy.
    int ProgramFd() const { return m_pair.ChildFd(); }
    void CloseProgramFd() { m_pair.CloseChildEnd(); }
    // Once the program ended: waits (at most kDrainMs) until what it sent reached the port.
    void Drain();

private:
    // The reader thread.
    bool OnPortData(const unsigned char* bytes, unsigned count);
    void Run();

    CPortMan& m_portMan;
    CStreamPair m_pair;
    CEvent m_stop;
    TPortDataFunctor<CTransferRelay> m_callback{&CTransferRelay::OnPortData, this};
    std::mutex m_mutex;
    std::condition_variable m_drained;
    bool m_bProgramGone = false;
    std::thread m_thread;
};
