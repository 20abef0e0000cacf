#pragma once
// A pseudo-terminal pair: the slave is a tty that a port opens by its path, the master is the
// far end that sends and receives. Both sides start raw; the master never blocks.

#include "platform/sys/CUniqueFd.h"

#include <cstddef>
#include <string>

class CPseudoTerminal {
public:
    CPseudoTerminal() = default;

    CPseudoTerminal(const CPseudoTerminal&) = delete;
    CPseudoTerminal& operator=(const CPseudoTerminal&) = delete;
    CPseudoTerminal(CPseudoTerminal&&) noexcept = default;
    CPseudoTerminal& operator=(CPseudoTerminal&&) noexcept = default;

    // Makes a new pair in place of the one held; false with LastError() when the system
    // gives none, and then nothing is held.
    bool Open();
    // Closes both sides.
    void Close();
    // Closes the master: the slave sees a hang-up, as when a device is unplugged.
    void CloseMaster() { m_master.Reset(); }

    bool IsOpen() const { return m_master.IsValid() && m_slave.IsValid(); }
    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master.Get(); }
    int SlaveFd() const { return m_slave.Get(); }
    int LastError() const { return m_lastError; }

    // Non-blocking transfers on the master: bytes moved, 0 when nothing can move now, -1 on
    // failure (LastError(); EIO also when the slave side hung up).
    long ReadMaster(void* buffer, std::size_t count);
    long WriteMaster(const void* data, std::size_t count);

private:
    bool FailOpen(int error);

    CUniqueFd m_master;
    // Held open so that the master sees no hang-up, and the slave keeps its settings, while
    // no port has the slave open.
    CUniqueFd m_slave;
    std::string m_slavePath;
    int m_lastError = 0;
};
