#pragma once
// The telnet side of a connection: takes the data bytes out of what the peer sends (a doubled
// IAC is one 0xFF byte), answers option negotiation so that it cannot loop (each side of each
// option has one state, and a request that matches the state is not answered again, after
// RFC 1143), refuses every option it was not told to allow (DONT / WONT) and hands
// subnegotiations to a listener. All buffers have fixed sizes: a subnegotiation longer than
// kSubnegotiationCapacity is skipped to its end, answers that find the queue full are dropped.
//
// Not thread-safe: one thread receives; the owner guards the answer queue if others send.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Telnet {
inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionEcho = 1;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptionComPort = 44;
} // namespace Telnet

class CTelnetListener {
public:
    // A complete subnegotiation of an option, without IAC SB, the option byte and IAC SE,
    // doubled IACs made single.
    virtual void OnSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> data) = 0;
    // An option of ours (local) or of the peer's was switched on or off.
    virtual void OnOptionChanged(std::uint8_t option, bool local, bool enabled) = 0;

protected:
    CTelnetListener() = default;
    CTelnetListener(const CTelnetListener&) = default;
    CTelnetListener& operator=(const CTelnetListener&) = default;
    ~CTelnetListener() = default;
};

class CTelnetEngine {
public:
    static constexpr std::size_t kSubnegotiationCapacity = 256;
    static constexpr std::size_t kAnswerCapacity = 4096;

    // The listener may be null.
    explicit CTelnetEngine(CTelnetListener* pListener = nullptr);

    // Options this side agrees to perform (DO answered by WILL) and lets the peer perform
    // (WILL answered by DO). Every other option is refused.
    void AllowLocal(std::uint8_t option) { m_allowLocal[option] = true; }
    void AllowRemote(std::uint8_t option) { m_allowRemote[option] = true; }
    // Offers (WILL) or asks for (DO) an option unless it is on or asked for already.
    void RequestLocal(std::uint8_t option);
    void RequestRemote(std::uint8_t option);
    bool IsLocalEnabled(std::uint8_t option) const { return m_local[option] == EState::Yes; }
    bool IsRemoteEnabled(std::uint8_t option) const { return m_remote[option] == EState::Yes; }
    // The peer refused an option this side offered or asked for, or switched it off.
    bool IsLocalRefused(std::uint8_t option) const { return m_localRefused[option]; }

    // Takes the data bytes out of count received bytes, in place; returns how many there
    // are. A sequence cut by the end of a read is finished by the next call.
    std::size_t Receive(std::uint8_t* buffer, std::size_t count);

    // What waits to be sent: negotiation answers and queued subnegotiations.
    std::span<const std::uint8_t> PendingOutput() const
    {
        return {m_answers.data(), m_answerCount};
    }
    void ConsumeOutput(std::size_t count);
    // Queues IAC SB option payload IAC SE, with the payload's IACs doubled; false (nothing
    // queued) when it does not fit.
    bool QueueSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload);
    // Answers dropped because the queue was full.
    std::size_t DroppedOutput() const { return m_dropped; }

    // Copies data into out with every 0xFF doubled; out holds at least 2 × data.size() bytes.
    // Returns the bytes written.
    static std::size_t EscapeData(std::span<const std::uint8_t> data, std::uint8_t* out);

private:
    enum class EState : std::uint8_t { No, Yes, WantNo, WantYes };
    enum class EParse : std::uint8_t { Data, Iac, Option, SbOption, Sb, SbIac };

    // The byte after an IAC; a doubled IAC is a data byte, written at buffer[out++].
    void TakeCommand(std::uint8_t byte, std::uint8_t* buffer, std::size_t& out);
    void HandleOption(std::uint8_t command, std::uint8_t option);
    void SetLocal(std::uint8_t option, EState state);
    void SetRemote(std::uint8_t option, EState state);
    bool Queue(std::span<const std::uint8_t> bytes);
    void QueueCommand(std::uint8_t command, std::uint8_t option);
    void EndSubnegotiation();

    CTelnetListener* m_pListener;
    std::array<bool, 256> m_allowLocal{};
    std::array<bool, 256> m_allowRemote{};
    std::array<EState, 256> m_local{};
    std::array<EState, 256> m_remote{};
    std::array<bool, 256> m_localRefused{};
    EParse m_parse = EParse::Data;
    std::uint8_t m_command = 0;
    std::uint8_t m_sbOption = 0;
    bool m_sbOverflow = false;
    std::size_t m_sbLength = 0;
    std::array<std::uint8_t, kSubnegotiationCapacity> m_sb{};
    std::array<std::uint8_t, kAnswerCapacity> m_answers{};
    std::size_t m_answerCount = 0;
    std::size_t m_dropped = 0;
};
