#pragma once
// A serial device whose data runs through a real pseudo-terminal but whose modem lines, line
// counters and open failures the test sets: what a pseudo-terminal cannot show.

#include "platform/serial/CTermiosDevice.h"

#include <memory>
#include <mutex>
#include <vector>

// What the test sets and what the port did to the lines; shared by the test and the device.
class CFakeLineState {
public:
    void SetModemStatus(std::uint32_t status);
    void AddCounts(const CLineCounts& delta);
    // The next Open fails with this errno (0: opens normally).
    void FailNextOpen(int error);

    bool IsDtrOn() const;
    bool IsRtsOn() const;
    // Every DTR change in order: true raised, false lowered.
    std::vector<bool> DtrHistory() const;
    // How often the port asked for the modem lines (on a USB converter a control transfer each).
    int ModemQueryCount() const;

private:
    friend class CFakeSerialDevice;

    mutable std::mutex m_mutex;
    std::uint32_t m_modemStatus = 0;
    CLineCounts m_counts;
    int m_openError = 0;
    bool m_bDtr = false;
    bool m_bRts = false;
    std::vector<bool> m_dtrHistory;
    int m_modemQueries = 0;
};

class CFakeSerialDevice : public CTermiosDevice {
public:
    explicit CFakeSerialDevice(std::shared_ptr<CFakeLineState> state) : m_pState(std::move(state))
    {}

    bool Open(const std::string& path) override;
    bool SetModemLine(EModemLine line, bool on) override;

protected:
    ELineQuery QueryModemLines(std::uint32_t& status) override;
    ELineQuery QueryLineCounts(CLineCounts& counts) override;

private:
    std::shared_ptr<CFakeLineState> m_pState;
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
