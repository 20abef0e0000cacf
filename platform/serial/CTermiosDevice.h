#pragma once
// The serial device on a Linux tty: termios for the line, ioctls for queues, modem lines
// and line counters, flock and TIOCEXCL for exclusive use.

#include "platform/serial/CSerialDevice.h"
#include "platform/sys/CUniqueFd.h"

#include <memory>

class CTermiosDevice : public CSerialDevice {
public:
    CTermiosDevice();
    ~CTermiosDevice() override;

    bool Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return m_fd.IsValid(); }
    int Fd() const override { return m_fd.Get(); }

    bool ApplyDcb(const CDcbRecord& dcb) override;
    long Read(void* buffer, std::size_t count) override;
    long Write(const void* data, std::size_t count) override;
    bool InQueueCount(int& count) override;
    bool OutQueueCount(int& count) override;
    bool Purge(bool rx, bool tx) override;
    bool SetModemLine(EModemLine line, bool on) override;

    // A pseudo-terminal carries no frame and has no modem lines.
    bool IsPseudoTerminal() const noexcept { return m_bPseudoTerminal; }

protected:
    ELineQuery QueryModemLines(std::uint32_t& status) override;
    ELineQuery QueryLineCounts(CLineCounts& counts) override;

private:
    bool Fail(int error);
    bool ApplyLineControls(const CDcbRecord& dcb);

    struct COriginal;

    CUniqueFd m_fd;
    bool m_bPseudoTerminal = false;
    // The settings found at open, given back at close.
    std::unique_ptr<COriginal> m_pOriginal;
};
