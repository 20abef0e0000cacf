#pragma once
// A pseudo-terminal pair for serial tests: the slave path is the port under test, the
// master is the far end that sends and receives. Both sides start in raw mode.

#include "platform/serial/CPseudoTerminal.h"

#include <cstddef>
#include <string>

class CPtyPair {
public:
    CPtyPair() { m_pty.Open(); }

    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool IsValid() const { return m_pty.IsOpen(); }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    int MasterFd() const { return m_pty.MasterFd(); }
    int SlaveFd() const { return m_pty.SlaveFd(); }

    // Writes all bytes to the master (the device sends them); false on failure.
    bool MasterWrite(const void* data, std::size_t count);
    bool MasterWrite(const std::string& text) { return MasterWrite(text.data(), text.size()); }
    // Reads from the master until count bytes came or timeoutMs passed; what came.
    std::string MasterRead(std::size_t count, int timeoutMs);
    // Closes the master: the slave sees a hang-up, as when a device is unplugged.
    void CloseMaster() { m_pty.CloseMaster(); }

private:
    // The slave stays open, so it keeps its settings and stays usable between opens of the port.
    CPseudoTerminal m_pty;
};
