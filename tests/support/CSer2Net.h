#pragma once
// ser2net as the device server of a test: it serves one device (a pseudo-terminal's slave)
// on 127.0.0.1 on a free port, as raw TCP or as telnet with RFC 2217, from a configuration
// this fixture writes. Started and ended by its process id.

#include "tests/support/CChildProgram.h"
#include "tests/support/CTempDir.h"

#include <cstdint>
#include <string>

class CSer2Net {
public:
    enum class EMode { Raw, Rfc2217 };

    CSer2Net() = default;
    ~CSer2Net() { Stop(); }

    CSer2Net(const CSer2Net&) = delete;
    CSer2Net& operator=(const CSer2Net&) = delete;

    // ser2net can be run here.
    static bool IsInstalled();
    // Serves devicePath; true once ser2net listens.
    bool Start(const std::string& devicePath, EMode mode);
    // Serves the same device on the same port again after Stop.
    bool Restart();
    void Stop();
    std::uint16_t Port() const { return m_port; }
    // The port name a network port opens it by.
    std::string Name() const;

private:
    bool Launch();

    CTempDir m_folder;
    CChildProgram m_program;
    std::uint16_t m_port = 0;
    EMode m_mode = EMode::Raw;
};
