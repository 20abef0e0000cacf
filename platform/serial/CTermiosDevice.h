#pragma once
// The serial device on a Linux tty: termios for the line, ioctls for queues, modem lines
// and line counters, flock and TIOCEXCL for exclusive use.

#include "platform/serial/CSerialDevice.h"
#include "platform/sys/CUniqueFd.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
    // TIOCSBRK / TIOCCBRK: the caller times the break, so no thread waits in the kernel.
    bool SetBreak(bool on) override;
    // TIOCMIWAIT; a signal of the port library's own ends it for InterruptModemWait.
    EModemWait WaitModemChange() override;
    void InterruptModemWait() override;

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
    // The modem wait in progress, so that an interrupt can reach its thread.
    std::mutex m_waitMutex;
    std::condition_variable m_waitEnded;
    bool m_bWaiting = false;
    bool m_bWaitInterrupted = false;
    std::thread::native_handle_type m_waiter{};
    bool m_bPseudoTerminal = false;
    // The settings found at open, given back at close.
    std::unique_ptr<COriginal> m_pOriginal;
};
