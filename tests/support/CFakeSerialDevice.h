#pragma once
// A serial device whose data runs through a real pseudo-terminal but whose modem lines, line
// counters, wait for line changes and open failures the test sets: what a pseudo-terminal
// cannot show.

#include "platform/serial/CTermiosDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// What the test sets and what the port did to the lines; shared by the test and the device.
class CFakeLineState {
public:
    // Counts the changes of CTS, DSR and RLSD as a driver does, and wakes a line-change wait.
    void SetModemStatus(std::uint32_t status);
    void AddCounts(const CLineCounts& delta);
    // Whether the device can wait for line changes as TIOCMIWAIT does (from the next wait on);
    // without, a wait is refused at once, as on most USB converters. Off at first.
    void SetKernelWait(bool supported);
    // The next Open fails with this errno (0: opens normally).
    void FailNextOpen(int error);

    bool IsDtrOn() const;
    bool IsRtsOn() const;
    // Every DTR change in order: true raised, false lowered.
    std::vector<bool> DtrHistory() const;
    // Every break change in order (true: the line went into break), with when it happened.
    struct CBreakChange {
        bool on;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<CBreakChange> BreakHistory() const;
    // How often the port asked for the modem lines (on a USB converter a control transfer each).
    int ModemQueryCount() const;
    // Every call the port made into the device after its open (on a tty each is a system call).
    long long DeviceCallCount() const;
    // Waits until a line-change wait is in progress; false after timeoutMs. A change made
    // between two waits is seen only through the counters, as with a real driver (and a ring
    // not at all), so a test that wants the wait to see a change waits for it first.
    bool WaitForLineWait(int timeoutMs) const;

private:
    friend class CFakeSerialDevice;

    mutable std::mutex m_mutex;
    std::uint32_t m_modemStatus = 0;
    CLineCounts m_counts;
    int m_openError = 0;
    bool m_bDtr = false;
    bool m_bRts = false;
    std::vector<bool> m_dtrHistory;
    std::vector<CBreakChange> m_breakHistory;
    int m_modemQueries = 0;
    std::atomic<long long> m_deviceCalls{0};
    bool m_bKernelWait = false;
    // Counts every change a line-change wait wakes for.
    long long m_lineChanges = 0;
    bool m_bLineWaiting = false;
    mutable std::condition_variable m_lineChanged;
};

class CFakeSerialDevice : public CTermiosDevice {
public:
    explicit CFakeSerialDevice(std::shared_ptr<CFakeLineState> state) : m_pState(std::move(state))
    {}

    bool Open(const std::string& path) override;
    long Read(void* buffer, std::size_t count) override;
    long Write(const void* data, std::size_t count) override;
    bool InQueueCount(int& count) override;
    bool OutQueueCount(int& count) override;
    bool Purge(bool rx, bool tx) override;
    bool SetModemLine(EModemLine line, bool on) override;
    bool SetBreak(bool on) override;
    EModemWait WaitModemChange() override;
    void InterruptModemWait() override;

protected:
    ELineQuery QueryModemLines(std::uint32_t& status) override;
    ELineQuery QueryLineCounts(CLineCounts& counts) override;

private:
    void CountCall() { m_pState->m_deviceCalls.fetch_add(1, std::memory_order_relaxed); }

    std::shared_ptr<CFakeLineState> m_pState;
    // Under the state's mutex.
    bool m_bWaitInterrupted = false;
};

// Makes every serial port created while it lives use a fake on the shared state.
class CFakeSerialDeviceScope {
public:
    CFakeSerialDeviceScope();
    ~CFakeSerialDeviceScope();

    CFakeLineState& State() { return *m_pState; }

private:
    std::shared_ptr<CFakeLineState> m_pState;
};
