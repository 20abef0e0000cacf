/*
 * Carries bytes both ways between the port manager and a descriptor pair. OnPortData writes what
 * the port received into the pair, while the thread begun by Start reads the pair and writes to
 * the port. The thread ends on the stop event, at end of input or on a failed read, and then
 * releases Drain.
 */
#include "portlib/CTransferRelay.h"

#include "platform/sys/Wait.h"
#include "portlib/CPortMan.h"

#include <array>
#include <chrono>

CTransferRelay::CTransferRelay(CPortMan& portMan) : m_portMan(portMan) {}

CTransferRelay::~CTransferRelay()
{
    m_stop.Set();
    if (m_thread.joinable())
        m_thread.join();
}

bool CTransferRelay::Start()
{
    if (!m_stop.IsValid() || !m_pair.Open())
        return false;
    if (!m_portMan.BeginRelay(&m_callback))
        return false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

bool CTransferRelay::OnPortData(const unsigned char* bytes, unsigned count)
{
    // A program that is gone takes nothing more; the bytes are dropped.
    m_pair.WriteAll(bytes, count);
    return false;
}

void CTransferRelay::Run()
{
    std::array<unsigned char, 4096> buffer{};
    const CWaitItem items[] = {CWaitItem::Of(m_stop), CWaitItem::Readable(m_pair.OwnFd())};
    for (;;) {
        const CWaitResult result = WaitForAny(items, -1);
        if (result.outcome != EWaitOutcome::Ready || result.index == 0)
            break;
        const long count = m_pair.Read(buffer.data(), buffer.size());
        if (count <= 0)
            break;
        m_portMan.Write(buffer.data(), static_cast<int>(count));
    }
    std::lock_guard lock(m_mutex);
    m_bProgramGone = true;
    m_drained.notify_all();
}

void CTransferRelay::Drain()
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping, so a thread that ended earlier lets this return at
    // once; otherwise the wait lasts at most kDrainMs.
    m_drained.wait_for(lock, std::chrono::milliseconds(kDrainMs),
                       [this] { return m_bProgramGone; });
}
