// CPortRfc2217: the COM-PORT commands, their answers and the server's notifications.
#include "portlib/CPortRfc2217.h"

#include "platform/serial/CommEvents.h"
#include "portlib/CDcb.h"
#include "resources/ResourceIds.h"

#include <cerrno>
#include <chrono>

using namespace Telnet;

namespace {

// Commands of the client; the server answers each with the command plus 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kNotifyLineState = 6;
constexpr std::uint8_t kNotifyModemState = 7;
constexpr std::uint8_t kFlowControlSuspend = 8;
constexpr std::uint8_t kFlowControlResume = 9;
constexpr std::uint8_t kSetLineStateMask = 10;
constexpr std::uint8_t kSetModemStateMask = 11;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerOffset = 100;

// Values of SET-CONTROL.
constexpr std::uint8_t kControlNoFlow = 1;
constexpr std::uint8_t kControlXonXoff = 2;
constexpr std::uint8_t kControlHardwareFlow = 3;
constexpr std::uint8_t kControlBreakOn = 5;
constexpr std::uint8_t kControlBreakOff = 6;
constexpr std::uint8_t kControlDtrOn = 8;
constexpr std::uint8_t kControlDtrOff = 9;
constexpr std::uint8_t kControlRtsOn = 11;
constexpr std::uint8_t kControlRtsOff = 12;
constexpr std::uint8_t kControlInboundNoFlow = 14;
constexpr std::uint8_t kControlInboundXonXoff = 15;
constexpr std::uint8_t kControlInboundHardwareFlow = 16;
constexpr std::uint8_t kControlDsrFlow = 19;

// NOTIFY-LINESTATE bits, and those the server is asked to report.
constexpr std::uint8_t kLineBreak = 0x10;
constexpr std::uint8_t kLineFraming = 0x08;
constexpr std::uint8_t kLineParity = 0x04;
constexpr std::uint8_t kLineOverrun = 0x02;
constexpr std::uint8_t kLineStateMask = kLineBreak | kLineFraming | kLineParity | kLineOverrun;
// NOTIFY-MODEMSTATE: the high nibble is the line state in the bits of the serial port's
// modem status (CTS 0x10, DSR 0x20, RI 0x40, CD 0x80), the low nibble the changes.
constexpr std::uint8_t kModemStateMask = 0xFF;
constexpr std::uint8_t kModemLines = 0xF0;
constexpr std::uint8_t kDeltaCts = 0x01;
constexpr std::uint8_t kDeltaDsr = 0x02;
constexpr std::uint8_t kRingEnded = 0x04;
constexpr std::uint8_t kDeltaCd = 0x08;

// A value above kSpaceParity is sent as 1, no parity, so the wire value stays within 1 to 5.
std::uint8_t ParityValue(std::uint8_t parity)
{
    // none, odd, even, mark, space are 1 to 5 on the wire.
    return parity <= kSpaceParity ? static_cast<std::uint8_t>(parity + 1) : 1;
}

// The wire uses 2 for two stop bits and 3 for one and a half, so the value can't be had by adding
// one as for parity.
std::uint8_t StopSizeValue(std::uint8_t stopBits)
{
    switch (stopBits) {
    case kOne5StopBits: return 3;
    case kTwoStopBits: return 2;
    default: return 1;
    }
}

// SET-CONTROL carries one outbound flow value at a time, so the order of the tests ranks them: a
// record with both CTS flow and XON/XOFF set sends 3, hardware flow, and DSR flow is sent when
// neither of the others is set.
std::uint8_t FlowValue(const CDcbRecord& dcb)
{
    if (dcb.flags & kDcbOutxCtsFlow)
        return kControlHardwareFlow;
    if (dcb.flags & kDcbOutX)
        return kControlXonXoff;
    if (dcb.flags & kDcbOutxDsrFlow)
        return kControlDsrFlow;
    return kControlNoFlow;
}

// The ranking differs from FlowValue: XON/XOFF is tested first here, and hardware flow is chosen
// when RTS is in handshake mode.
std::uint8_t InboundFlowValue(const CDcbRecord& dcb)
{
    if (dcb.flags & kDcbInX)
        return kControlInboundXonXoff;
    if (dcb.RtsControl() == kLineControlHandshake)
        return kControlInboundHardwareFlow;
    return kControlInboundNoFlow;
}

// Each line is tested by two bits, the change bit the server sent and the line bit that
// HandleModemState found different. Either is enough, so a server that leaves its low nibble at
// zero still causes events. For example 0x11 has both CTS bits and gives kEvCts once.
std::uint32_t ModemEvents(std::uint8_t changes)
{
    std::uint32_t events = 0;
    if (changes & (kDeltaCts | kMsCtsOn))
        events |= kEvCts;
    if (changes & (kDeltaDsr | kMsDsrOn))
        events |= kEvDsr;
    if (changes & (kRingEnded | kMsRingOn))
        events |= kEvRing;
    if (changes & (kDeltaCd | kMsRlsdOn))
        events |= kEvRlsd;
    return events;
}

} // namespace

// The controlMessages trait makes the base allocate the store for unread data and the encoding
// buffer, and send pending telnet bytes between data blocks.
CPortRfc2217::CPortRfc2217(CDcb* pOwner)
    : CPortTcp(pOwner, CTraits{.controlMessages = true}), m_telnet(this)
{
    // The server's serial port has line parameters.
    m_pOwner->m_bAdjustable = true;
}

CPortRfc2217::~CPortRfc2217()
{
    // The reader calls into this class: it ends before the members go.
    Close();
}

// Open calls this before it starts the reader. A fresh engine drops the option states and unsent
// bytes of the previous connection, which the new server knows nothing about.
void CPortRfc2217::PrepareSession()
{
    std::lock_guard lock(ControlMutex());
    m_telnet = CTelnetEngine(this);
    // Binary both ways keeps every byte value as it is; suppress-go-ahead is what a byte
    // stream expects. Echo and everything else the server offers are refused.
    for (const std::uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) {
        m_telnet.AllowLocal(option);
        m_telnet.AllowRemote(option);
    }
    m_telnet.AllowLocal(kOptionComPort);
    // The session works from this copy, so a later change to the owner's record takes effect
    // through ApplySettings and not in the middle of a negotiation.
    m_requested = m_pOwner->m_dcb;
    m_answers = {};
    m_pendingEvents = 0;
    m_lastModemState = 0;
    m_bRefused = false;
    m_modemStatus = 0;
}

// Runs in ConnectSession once the socket is in place. The requests are just queued here; the
// FlushControl that follows in ConnectSession sends them.
bool CPortRfc2217::BeginSession()
{
    std::lock_guard lock(ControlMutex());
    m_telnet.RequestLocal(kOptionBinary);
    m_telnet.RequestRemote(kOptionBinary);
    m_telnet.RequestLocal(kOptionSuppressGoAhead);
    m_telnet.RequestRemote(kOptionSuppressGoAhead);
    m_telnet.RequestLocal(kOptionComPort);
    // Ready once the server has confirmed the parameters (OnOptionChanged sends them).
    return false;
}

// Reached from the engine while TakeData holds the control mutex, so it queues and leaves the
// sending to the reader's next FlushControl. Queueing the settings also marks the four answers as
// awaited before AfterReceive looks at them; otherwise the cleared answers would pass for a
// complete match.
void CPortRfc2217::OnOptionChanged(std::uint8_t option, bool local, bool enabled)
{
    if (option != kOptionComPort || !local || !enabled)
        return;
    QueueSettingsLocked();
    const std::uint8_t lineMask[] = {kLineStateMask};
    QueueCommandLocked(kSetLineStateMask, lineMask);
    const std::uint8_t modemMask[] = {kModemStateMask};
    QueueCommandLocked(kSetModemStateMask, modemMask);
}

// The payload is the command byte followed by the value, so a value may have at most 7 bytes. The
// longest one used is the baud rate, which makes 5 bytes in all.
void CPortRfc2217::QueueCommandLocked(std::uint8_t command, std::span<const std::uint8_t> value)
{
    std::array<std::uint8_t, 8> payload{};
    payload[0] = command;
    std::copy(value.begin(), value.end(), payload.begin() + 1);
    m_telnet.QueueSubnegotiation(kOptionComPort, {payload.data(), value.size() + 1});
}

void CPortRfc2217::QueueSettingsLocked()
{
    const CDcbRecord& dcb = m_requested;
    const std::uint32_t baud = dcb.baudRate;
    // The rate goes out with the high byte first: 115200 is 0x0001C200 and becomes 00 01 C2 00.
    // OnSubnegotiation puts the answer together in the same order.
    const std::uint8_t baudBytes[] = {
        static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
        static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    const std::uint8_t dataSize[] = {dcb.byteSize};
    const std::uint8_t parity[] = {ParityValue(dcb.parity)};
    const std::uint8_t stopSize[] = {StopSizeValue(dcb.stopBits)};
    QueueCommandLocked(kSetBaudRate, baudBytes);
    QueueCommandLocked(kSetDataSize, dataSize);
    QueueCommandLocked(kSetParity, parity);
    QueueCommandLocked(kSetStopSize, stopSize);
    // Set under the same hold of the mutex as the queueing, so no answer can be handled before it
    // is awaited. The wire values are stored, not those of the record, because the server answers
    // in wire values. The SET-CONTROL commands below have no entry here: a server that declines
    // them doesn't fail the session.
    m_answers[kBaud] = {true, baud, 0};
    m_answers[kDataSize] = {true, dataSize[0], 0};
    m_answers[kParity] = {true, parity[0], 0};
    m_answers[kStopSize] = {true, stopSize[0], 0};
    const std::uint8_t flow[] = {FlowValue(dcb)};
    QueueCommandLocked(kSetControl, flow);
    const std::uint8_t inboundFlow[] = {InboundFlowValue(dcb)};
    QueueCommandLocked(kSetControl, inboundFlow);
    // Handshake mode counts as on, because the commands used here can only raise or lower the
    // line.
    const unsigned dtr = dcb.DtrControl();
    const std::uint8_t dtrValue[] = {dtr == kLineControlOff ? kControlDtrOff : kControlDtrOn};
    QueueCommandLocked(kSetControl, dtrValue);
    // RTS handshake is the hardware flow control above; the line itself is on.
    const std::uint8_t rtsValue[] = {dcb.RtsControl() == kLineControlOff ? kControlRtsOff
                                                                         : kControlRtsOn};
    QueueCommandLocked(kSetControl, rtsValue);
}

// Also true when nothing was ever asked, so a caller must know that the settings have been queued.
// AfterReceive checks for the enabled option first, and ApplySettings queues them itself.
bool CPortRfc2217::AllAnsweredLocked() const
{
    for (const CAnswer& answer : m_answers)
        if (answer.awaited)
            return false;
    return true;
}

// A rate of 115200 answered with 57600 gives false here: the server's nearest choice isn't
// accepted in place of the one asked for.
bool CPortRfc2217::AnswersMatchLocked() const
{
    for (const CAnswer& answer : m_answers)
        if (answer.awaited || answer.got != answer.wanted)
            return false;
    return true;
}

// The engine strips the telnet commands from the buffer and returns how many data bytes are left
// at its front, which may be 0 for a block of pure negotiation. Its callbacks into this class run
// during the call, under this lock, so they must not take the control mutex again.
std::size_t CPortRfc2217::TakeData(unsigned char* buffer, std::size_t count)
{
    std::lock_guard lock(ControlMutex());
    const std::size_t data = m_telnet.Receive(buffer, count);
    // Only recorded here; AfterReceive ends the session once the mutex is free.
    if (m_telnet.IsLocalRefused(kOptionComPort))
        m_bRefused = true;
    return data;
}

// Handles one message of the server. A value of unexpected length is ignored, so a malformed
// answer leaves its entry awaited and ends in a timeout instead of a false match. Answers to
// SET-CONTROL, the masks and purges fall through to the default.
void CPortRfc2217::OnSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> data)
{
    if (option != kOptionComPort || data.empty() || data[0] < kServerOffset)
        return;
    // The answer to SET-BAUDRATE arrives as 101 and becomes 1 again. Codes below 100 have been
    // turned away above, so the subtraction can't wrap.
    const std::uint8_t command = static_cast<std::uint8_t>(data[0] - kServerOffset);
    const std::span<const std::uint8_t> value = data.subspan(1);
    const auto answer = [&](EAnswer which, std::uint32_t got) {
        // An answer nobody waits for (the server reports a change of its own) is not a
        // read-back of ours.
        if (m_answers[which].awaited) {
            m_answers[which].awaited = false;
            m_answers[which].got = got;
            m_answered.notify_all();
        }
    };
    switch (command) {
    case kSetBaudRate:
        if (value.size() == 4)
            answer(kBaud, (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                              (std::uint32_t{value[2]} << 8) | value[3]);
        break;
    case kSetDataSize:
        if (value.size() == 1)
            answer(kDataSize, value[0]);
        break;
    case kSetParity:
        if (value.size() == 1)
            answer(kParity, value[0]);
        break;
    case kSetStopSize:
        if (value.size() == 1)
            answer(kStopSize, value[0]);
        break;
    case kNotifyLineState:
        if (value.size() == 1)
            HandleLineState(value[0]);
        break;
    case kNotifyModemState:
        if (value.size() == 1)
            HandleModemState(value[0]);
        break;
    case kFlowControlSuspend: SetSendSuspended(true); break;
    case kFlowControlResume: SetSendSuspended(false); break;
    default: break;
    }
}

// Changes are found by comparing with the last report as well as from the low nibble. After 0x30
// (CTS and DSR on), a report of 0x21 gives 0x10 for CTS going off, joined with the delta bit 0x01:
// one CTS event. The last state starts at 0, so in the first report each line that is on counts as
// changed.
void CPortRfc2217::HandleModemState(std::uint8_t state)
{
    const std::uint8_t changed = (state ^ m_lastModemState) & kModemLines;
    m_lastModemState = state;
    m_modemStatus = state & kModemLines;
    m_pendingEvents |= ModemEvents(static_cast<std::uint8_t>(changed | (state & 0x0F)));
}

// A break sets its own event, and kEvErr is added just for framing, parity or overrun. For example
// 0x18 gives the break and frame errors with both events, while 0x10 gives kEvBreak alone. A
// report with none of these bits leaves the earlier error word in place.
void CPortRfc2217::HandleLineState(std::uint8_t state)
{
    std::uint32_t errors = 0;
    if (state & kLineFraming)
        errors |= kCeFrame;
    if (state & kLineParity)
        errors |= kCeRxParity;
    if (state & kLineOverrun)
        errors |= kCeOverrun;
    if (state & kLineBreak) {
        errors |= kCeBreak;
        m_pendingEvents |= kEvBreak;
    }
    if (errors & (kCeFrame | kCeRxParity | kCeOverrun))
        m_pendingEvents |= kEvErr;
    if (errors != 0)
        m_commErrors = errors;
}

// Acts on what TakeData found, after the control mutex has been released, so that a callback that
// sends a command can take it.
void CPortRfc2217::AfterReceive()
{
    bool refused = false;
    bool answered = false;
    bool matched = false;
    {
        std::lock_guard lock(ControlMutex());
        refused = m_bRefused;
        answered = m_telnet.IsLocalEnabled(kOptionComPort) && AllAnsweredLocked();
        matched = answered && AnswersMatchLocked();
    }
    // While connecting, this decides how the negotiation ends. With answers still missing it does
    // nothing, and the reader's deadline applies. Once the session is ready, mismatched answers
    // are left to ApplySettings, which reports them to its caller without ending the connection.
    if (Session() == ESession::Connecting) {
        if (refused)
            FailSession(ResourceIds::kNetworkNoComPortControl, EPROTONOSUPPORT);
        else if (answered && matched)
            MarkReady();
        else if (answered)
            FailSession(ResourceIds::kParametersNotSupported, EINVAL);
    }
    // Taking the word and clearing it together means that events from one block are reported once,
    // in a single call. Events outside the mask are dropped.
    const std::uint32_t events = std::exchange(m_pendingEvents, 0);
    if (events & m_eventMask)
        DeliverEvent(events, 0);
}

// Used when the negotiation time runs out. If the option was never enabled the server has no port
// control to offer; if it was, it failed to confirm the parameters in time.
int CPortRfc2217::NegotiationFailureId() const
{
    if (!m_telnet.IsLocalEnabled(kOptionComPort))
        return ResourceIds::kNetworkNoComPortControl;
    return ResourceIds::kParametersNotSupported;
}

void CPortRfc2217::OnStoreFull(bool full)
{
    SuspendPeer(full);
}

// The output needs room for twice the input, which the base's buffer has for a full block. For
// example 41 FF 42 becomes 41 FF FF 42; without the doubling the server would read the FF as the
// start of a telnet command.
std::size_t CPortRfc2217::EncodeBlock(const unsigned char* data, std::size_t count,
                                      unsigned char* out)
{
    return CTelnetEngine::EscapeData({data, count}, out);
}

// Callers hold the control mutex from here through ConsumeControl, so that the bytes written are
// the ones removed.
std::span<const std::uint8_t> CPortRfc2217::PendingControl()
{
    return m_telnet.PendingOutput();
}

// The count may be less than what was pending: after 6 of 10 bytes are written, the other 4 stay
// first in line.
void CPortRfc2217::ConsumeControl(std::size_t count)
{
    m_telnet.ConsumeOutput(count);
}

// The reader loop has to run during this call, because the answers are recorded by its TakeData.
// The first block gives up the mutex before FlushControl, which locks it too.
bool CPortRfc2217::ApplySettings()
{
    if (!IsConnected())
        return FailWith(ResourceIds::kComPortNotOpened, ENOTCONN);
    {
        std::lock_guard lock(ControlMutex());
        m_requested = m_pOwner->m_dcb;
        QueueSettingsLocked();
    }
    FlushControl();
    std::unique_lock lock(ControlMutex());
    const bool answered = m_answered.wait_for(lock, std::chrono::milliseconds(kAnswerTimeoutMs),
                                              [this] { return AllAnsweredLocked(); });
    if (answered && AnswersMatchLocked()) {
        ClearFailure();
        return true;
    }
    // Unanswered commands are not waited for again.
    for (CAnswer& answer : m_answers)
        answer.awaited = false;
    return FailWith(ResourceIds::kParametersNotSupported, EINVAL);
}

// The DTR command must go before the base closes the socket and ends the session, since
// SendCommand refuses both a closed and an unready port.
bool CPortRfc2217::CloseDevice()
{
    // Best effort: the bytes go if the socket takes them now; the close does not wait.
    if (IsConnected())
        SendCommand(kSetControl, kControlDtrOff);
    return CPortTcp::CloseDevice();
}

// True means that the command was queued and a send was tried. It doesn't say that the server
// carried it out.
bool CPortRfc2217::SendCommand(std::uint8_t command, std::uint8_t value)
{
    if (!IsConnected())
        return FailWith(ResourceIds::kComPortNotOpened, ENOTCONN);
    {
        std::lock_guard lock(ControlMutex());
        const std::uint8_t bytes[] = {value};
        QueueCommandLocked(command, bytes);
    }
    FlushControl();
    return true;
}

bool CPortRfc2217::SetRts()
{
    return SendCommand(kSetControl, kControlRtsOn);
}

bool CPortRfc2217::ClearRts()
{
    return SendCommand(kSetControl, kControlRtsOff);
}

bool CPortRfc2217::SetDtr()
{
    return SendCommand(kSetControl, kControlDtrOn);
}

bool CPortRfc2217::ClearDtr()
{
    return SendCommand(kSetControl, kControlDtrOff);
}

// The server holds the break until the off command arrives, so the caller decides how long it
// lasts.
bool CPortRfc2217::SetBreak(bool on)
{
    return SendCommand(kSetControl, on ? kControlBreakOn : kControlBreakOff);
}

// The values of EPurge are the wire values and are sent unchanged.
bool CPortRfc2217::PurgeData(EPurge what)
{
    return SendCommand(kPurgeData, static_cast<std::uint8_t>(what));
}

// PurgeData stands first in the condition so that the server is asked even if the local purge
// failed.
bool CPortRfc2217::PurgeRx()
{
    const bool purged = CPortTcp::PurgeRx();
    return PurgeData(EPurge::Received) && purged;
}

// These two commands carry no value byte, so they are queued directly instead of through
// SendCommand, which adds one.
bool CPortRfc2217::SuspendPeer(bool suspend)
{
    if (!IsConnected())
        return FailWith(ResourceIds::kComPortNotOpened, ENOTCONN);
    {
        std::lock_guard lock(ControlMutex());
        const std::uint8_t command[] = {suspend ? kFlowControlSuspend : kFlowControlResume};
        m_telnet.QueueSubnegotiation(kOptionComPort, command);
    }
    FlushControl();
    return true;
}
