#pragma once
// What the command line asks of the first terminal: its port, line parameters and a capture
// from the first byte on. Empty fields leave the terminal's settings as they are.

#include "terminal/CCaptureWriter.h"

#include <string>

struct CTermStartOptions {
    // Any name the port list takes: kernel name, COMn alias, a path, a network name.
    std::string m_portName;
    // 0: the stored rate.
    unsigned m_baudRate = 0;
    // m_dataBits 0: the stored frame format; parity and stop bits as the port's records hold
    // them.
    unsigned m_dataBits = 0;
    unsigned m_parity = 0;
    unsigned m_stopBits = 0;
    std::string m_capturePath;
    ECaptureFormat m_captureFormat = ECaptureFormat::Raw;

    bool IsEmpty() const
    {
        return m_portName.empty() && m_baudRate == 0 && m_dataBits == 0 && m_capturePath.empty();
    }
};
