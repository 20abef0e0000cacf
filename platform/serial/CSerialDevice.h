#pragma once
// A serial device as the port layer sees it: exclusive open, line parameters, non-blocking
// transfers, queues and modem lines, plus the comm state (latched line errors, line events)
// that the device kernels report only as counters and line levels.

#include "platform/serial/CDcbRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

enum class EModemLine { Dtr, Rts };

// What a query of the line state found.
enum class ELineQuery { Done, Unsupported, Failed };

// How a wait in the kernel for a modem-line change ended.
enum class EModemWait { Changed, Unsupported, Interrupted, Failed };

// What a line-state sample looks at: everything, or the line counters, with the modem lines
// only when the counters show that they moved.
enum class ELineSample { Full, Counters };

// Interrupt counters of a UART, as the driver counts them since it was opened; cts, dsr and
// dcd count the changes of those modem lines.
struct CLineCounts {
    std::uint32_t ring = 0;
    std::uint32_t frame = 0;
    std::uint32_t overrun = 0;
    std::uint32_t parity = 0;
    std::uint32_t brk = 0;
    std::uint32_t bufferOverrun = 0;
    std::uint32_t cts = 0;
    std::uint32_t dsr = 0;
    std::uint32_t dcd = 0;
};

// One sample of the line state.
struct CLineState {
    // Line events (kEv... bits other than data) seen since the last sample.
    std::uint32_t events = 0;
    // The modem status bits (kMs...); 0 on a device without modem lines.
    std::uint32_t modemStatus = 0;
    // The latched line errors (kCe... bits), taken only when kEvErr is among the events.
    std::uint32_t errors = 0;
};

class CSerialDevice {
public:
    CSerialDevice() = default;
    virtual ~CSerialDevice() = default;

    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    // Opens for exclusive use. On failure LastError() tells why: EWOULDBLOCK or EBUSY when
    // another program holds it, EACCES or EPERM without the rights, ENOENT when it is missing,
    // ENOTTY when it is no terminal device.
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The descriptor to poll for input and output readiness; -1 while closed.
    virtual int Fd() const = 0;

    // Programs the line and reads it back. A combination the device cannot do fails with
    // EINVAL and latches kCeMode; nothing is silently changed.
    virtual bool ApplyDcb(const CDcbRecord& dcb) = 0;
    // Non-blocking. Bytes moved; 0 when nothing can move now; -1 on failure (EIO when the
    // device hung up).
    virtual long Read(void* buffer, std::size_t count) = 0;
    virtual long Write(const void* data, std::size_t count) = 0;
    // Bytes received and not read yet, bytes written and not sent yet.
    virtual bool InQueueCount(int& count) = 0;
    virtual bool OutQueueCount(int& count) = 0;
    virtual bool Purge(bool rx, bool tx) = 0;
    // A device without modem lines takes this as done: nothing happened.
    virtual bool SetModemLine(EModemLine line, bool on) = 0;
    // Holds the transmit line in the break state, or lets it go. A device that cannot send a
    // break (a pseudo-terminal) takes this as done.
    virtual bool SetBreak(bool on) = 0;

    // Takes the line errors (kCe... bits) latched since the last call, and the queue counts
    // when asked for. It samples the line counters only: the modem lines can cost a USB
    // control transfer (ftdi_sio, cp210x), and their events come from SampleLineState.
    bool ClearCommError(std::uint32_t& errors, int* inQueue = nullptr, int* outQueue = nullptr);
    // Samples the line counters and the modem lines once and takes what the sample gives:
    // the events within mask (the others are dropped), the modem status and, with kEvErr,
    // the line errors. A change of a modem line is an event also when the line is back at its
    // level by the time of the sample: the change counters show it. False when a query
    // failed (the device is gone); state holds what was found before.
    bool SampleLineState(std::uint32_t mask, CLineState& state,
                         ELineSample what = ELineSample::Full);
    // The modem status bits (kMs...); 0 on a device without modem lines.
    bool GetModemStatus(std::uint32_t& status);
    // The device has modem lines or line counters, so line events need sampling.
    bool CanSampleLineState() const;
    bool HasModemLines() const;

    // Blocks until a modem input line (CTS, DSR, RLSD, ring) changes, for a thread of its own:
    // the line state is sampled by others meanwhile. Unsupported at once where the driver
    // cannot wait (pseudo-terminals, some USB converters); Failed when the device hung up.
    // Interrupted when InterruptModemWait came.
    virtual EModemWait WaitModemChange();
    // Ends the WaitModemChange in progress, or else the next one, with Interrupted; returns
    // once that wait has ended. From any thread.
    virtual void InterruptModemWait();

    // errno of the last failure.
    int LastError() const noexcept { return m_lastError.load(std::memory_order_relaxed); }

protected:
    virtual ELineQuery QueryModemLines(std::uint32_t& status) = 0;
    virtual ELineQuery QueryLineCounts(CLineCounts& counts) = 0;

    // Takes the present line state as the baseline; called once the device is open.
    void StartLineState();
    void LatchErrors(std::uint32_t errors);
    void SetLastError(int error) noexcept { m_lastError.store(error, std::memory_order_relaxed); }

private:
    // False when a query failed for another reason than "not supported" (device gone).
    bool SampleLocked(ELineSample what);
    bool SampleModemLinesLocked();
    bool SampleCountersLocked();
    // The events of a modem line from its level change and the changes its counter saw.
    std::uint32_t ModemLineEventsLocked(std::uint32_t before, std::uint32_t now);

    mutable std::mutex m_stateMutex;
    bool m_bModemLines = false;
    bool m_bCounters = false;
    std::uint32_t m_lastModemStatus = 0;
    CLineCounts m_lastCounts;
    // Per line (CTS, DSR, RLSD), the counted changes less those the level compares saw: a pair
    // left over is a pulse that fell between two samples. Kept within [-1, 3], so that a driver
    // that does not count a line cannot make it swallow later pulses.
    int m_changeBalance[3] = {};
    // The counters saw a modem line change since the lines were last queried.
    bool m_bModemLinesMoved = false;
    std::uint32_t m_pendingErrors = 0;
    std::uint32_t m_pendingEvents = 0;
    std::atomic<int> m_lastError{0};
};
