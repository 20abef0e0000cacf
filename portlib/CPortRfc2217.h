#pragma once
// The serial port of a device server ("rfc2217://HOST:PORT"): telnet with the COM-PORT option
// (RFC 2217). The line parameters go to the server as SET-BAUDRATE, SET-DATASIZE, SET-PARITY,
// SET-STOPSIZE and SET-CONTROL, and the server's answer is the read-back: a rate or frame the
// server does not confirm fails as on a serial port (13139). The server's NOTIFY-MODEMSTATE
// and NOTIFY-LINESTATE become the modem status and the event and error words of a serial
// port; its FLOWCONTROL-SUSPEND holds the data this side sends until FLOWCONTROL-RESUME.
// Data bytes 0xFF are doubled on the wire and single at both ends.

#include "platform/net/CTelnetEngine.h"
#include "platform/serial/CDcbRecord.h"
#include "portlib/CPortTcp.h"

#include <array>
#include <condition_variable>

class CPortRfc2217 : public CPortTcp, private CTelnetListener {
public:
    // How long ApplySettings waits for the server's answers.
    static constexpr int kAnswerTimeoutMs = 3000;

    explicit CPortRfc2217(CDcb* pOwner);
    ~CPortRfc2217() override;

    // Sends the owner's line parameters and waits for the server to confirm them.
    bool ApplySettings() override;

    // Also asks the server to drop what its serial port received.
    bool PurgeRx() override;
    bool SetRts() override;
    bool ClearRts() override;
    bool SetDtr() override;
    bool ClearDtr() override;
    // The break state of the server's serial port.
    bool SetBreak(bool on) override;
    bool CanSendBreak() const override { return true; }
    // The server drops what waits in its buffers: received from the device, to be sent to
    // it, or both.
    enum class EPurge : std::uint8_t { Received = 1, ToSend = 2, Both = 3 };
    bool PurgeData(EPurge what);
    // Asks the server to hold back (or send again) the data it sends to this side.
    bool SuspendPeer(bool suspend);

protected:
    void PrepareSession() override;
    bool BeginSession() override;
    // Lowers DTR on the server's port, as a serial port's close does, then closes.
    bool CloseDevice() override;
    std::size_t TakeData(unsigned char* buffer, std::size_t count) override;
    void AfterReceive() override;
    std::size_t EncodeBlock(const unsigned char* data, std::size_t count,
                            unsigned char* out) override;
    std::span<const std::uint8_t> PendingControl() override;
    void ConsumeControl(std::size_t count) override;
    int NegotiationFailureId() const override;
    // FLOWCONTROL-SUSPEND while the data without a callback has no room, RESUME after.
    void OnStoreFull(bool full) override;

private:
    // The four parameters whose answers are compared with what was asked.
    enum EAnswer : std::size_t { kBaud, kDataSize, kParity, kStopSize, kAnswerCount };
    struct CAnswer {
        bool awaited = false;
        std::uint32_t wanted = 0;
        std::uint32_t got = 0;
    };

    void OnSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> data) override;
    void OnOptionChanged(std::uint8_t option, bool local, bool enabled) override;
    // With ControlMutex held.
    void QueueSettingsLocked();
    void QueueCommandLocked(std::uint8_t command, std::span<const std::uint8_t> value);
    bool SendCommand(std::uint8_t command, std::uint8_t value);
    // With ControlMutex held: 0 while answers are missing, else whether all matched.
    bool AllAnsweredLocked() const;
    bool AnswersMatchLocked() const;
    void HandleModemState(std::uint8_t state);
    void HandleLineState(std::uint8_t state);

    CTelnetEngine m_telnet;
    // The parameters of the current open, copied from the owner.
    CDcbRecord m_requested;
    std::array<CAnswer, kAnswerCount> m_answers{};
    std::condition_variable m_answered;
    // Events found while receiving, delivered after (worker only).
    std::uint32_t m_pendingEvents = 0;
    std::uint8_t m_lastModemState = 0;
    bool m_bRefused = false;
};
