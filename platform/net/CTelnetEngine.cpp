// CTelnetEngine: the receive state machine and the option states.
#include "platform/net/CTelnetEngine.h"

#include <algorithm>
#include <cstring>

using namespace Telnet;

CTelnetEngine::CTelnetEngine(CTelnetListener* pListener) : m_pListener(pListener) {}

// Acts only from the No state, so repeated calls send a single WILL. WantYes marks the offer as
// open, which lets HandleOption take the peer's DO as the answer and not as a new request. An
// earlier refusal is forgotten.
void CTelnetEngine::RequestLocal(std::uint8_t option)
{
    if (m_local[option] != EState::No)
        return;
    m_local[option] = EState::WantYes;
    m_localRefused[option] = false;
    QueueCommand(kWill, option);
}

void CTelnetEngine::RequestRemote(std::uint8_t option)
{
    if (m_remote[option] != EState::No)
        return;
    m_remote[option] = EState::WantYes;
    QueueCommand(kDo, option);
}

// Runs each byte through a state machine whose state lives in members, so a sequence may be split
// anywhere between calls. Writing in place works because each input byte yields at most one output
// byte, so out never passes in. For example, 41 FF FF 42 (hex) becomes 41 FF 42 and returns 3.
std::size_t CTelnetEngine::Receive(std::uint8_t* buffer, std::size_t count)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < count; ++in) {
        const std::uint8_t byte = buffer[in];
        switch (m_parse) {
        case EParse::Data:
            if (byte == kIac)
                m_parse = EParse::Iac;
            else
                buffer[out++] = byte;
            break;
        case EParse::Iac: TakeCommand(byte, buffer, out); break;
        case EParse::Option:
            HandleOption(m_command, byte);
            m_parse = EParse::Data;
            break;
        case EParse::SbOption:
            m_sbOption = byte;
            m_sbLength = 0;
            m_sbOverflow = false;
            m_parse = EParse::Sb;
            break;
        case EParse::Sb:
            if (byte == kIac) {
                m_parse = EParse::SbIac;
            } else if (m_sbLength < m_sb.size()) {
                m_sb[m_sbLength++] = byte;
            } else {
                // The surplus is discarded, but parsing goes on to IAC SE; otherwise the rest of
                // the subnegotiation would be taken for data.
                m_sbOverflow = true;
            }
            break;
        case EParse::SbIac:
            if (byte == kIac) {
                if (m_sbLength < m_sb.size())
                    m_sb[m_sbLength++] = byte;
                else
                    m_sbOverflow = true;
                m_parse = EParse::Sb;
            } else if (byte == kSe) {
                EndSubnegotiation();
                m_parse = EParse::Data;
            } else {
                // A command inside a subnegotiation: the peer lost its way. The subnegotiation
                // is dropped and the command taken, so that the stream finds its feet again.
                TakeCommand(byte, buffer, out);
            }
            break;
        }
    }
    return out;
}

// Sets the next parse state in every branch. Commands from WILL to DONT (251 to 254) need one more
// byte, the option, so the command is kept in m_command until that byte arrives, perhaps in a
// later call.
void CTelnetEngine::TakeCommand(std::uint8_t byte, std::uint8_t* buffer, std::size_t& out)
{
    if (byte == kIac) {
        buffer[out++] = byte;
        m_parse = EParse::Data;
    } else if (byte >= kWill && byte <= kDont) {
        m_command = byte;
        m_parse = EParse::Option;
    } else if (byte == kSb) {
        m_parse = EParse::SbOption;
    } else {
        // NOP, go-ahead, data mark, a stray SE and the like carry nothing for a byte stream.
        m_parse = EParse::Data;
    }
}

// An overlong subnegotiation is dropped whole, never passed on cut short. The span points into
// m_sb, which the next subnegotiation overwrites, so a listener that needs the bytes later must
// copy them.
void CTelnetEngine::EndSubnegotiation()
{
    if (!m_sbOverflow && m_pListener)
        m_pListener->OnSubnegotiation(m_sbOption, {m_sb.data(), m_sbLength});
}

// WILL and WONT concern the peer's side (m_remote), DO and DONT this side (m_local). An answer is
// queued only for a change the peer began or a request that is refused. After RequestLocal(3), for
// example, the peer's DO 3 turns WantYes into Yes silently, and a second DO 3 finds Yes and does
// nothing, so two ends cannot answer each other forever.
void CTelnetEngine::HandleOption(std::uint8_t command, std::uint8_t option)
{
    switch (command) {
    case kWill:
        switch (m_remote[option]) {
        case EState::No:
            if (m_allowRemote[option]) {
                SetRemote(option, EState::Yes);
                QueueCommand(kDo, option);
            } else {
                QueueCommand(kDont, option);
            }
            break;
        case EState::Yes: break;
        case EState::WantNo: SetRemote(option, EState::No); break;
        case EState::WantYes: SetRemote(option, EState::Yes); break;
        }
        break;
    case kWont:
        // Only an option that was on needs a confirmation. In WantYes the WONT is itself the
        // answer to our DO, and in No nothing changes.
        if (m_remote[option] == EState::Yes)
            QueueCommand(kDont, option);
        SetRemote(option, EState::No);
        break;
    case kDo:
        switch (m_local[option]) {
        case EState::No:
            if (m_allowLocal[option]) {
                SetLocal(option, EState::Yes);
                QueueCommand(kWill, option);
            } else {
                QueueCommand(kWont, option);
            }
            break;
        case EState::Yes: break;
        case EState::WantNo: SetLocal(option, EState::No); break;
        case EState::WantYes: SetLocal(option, EState::Yes); break;
        }
        break;
    case kDont:
        if (m_local[option] == EState::Yes)
            QueueCommand(kWont, option);
        // Recorded before SetLocal, so a listener told of the change already sees the refusal. A
        // DONT for an option that was off and never offered does not count as one.
        if (m_local[option] != EState::No)
            m_localRefused[option] = true;
        SetLocal(option, EState::No);
        break;
    default: break;
    }
}

// The listener hears only of steps into or out of Yes; a refused offer (WantYes to No) passes
// silently. The state is stored first, so IsLocalEnabled already gives the new value inside the
// callback.
void CTelnetEngine::SetLocal(std::uint8_t option, EState state)
{
    const bool was = m_local[option] == EState::Yes;
    m_local[option] = state;
    const bool now = state == EState::Yes;
    if (was != now && m_pListener)
        m_pListener->OnOptionChanged(option, true, now);
}

void CTelnetEngine::SetRemote(std::uint8_t option, EState state)
{
    const bool was = m_remote[option] == EState::Yes;
    m_remote[option] = state;
    const bool now = state == EState::Yes;
    if (was != now && m_pListener)
        m_pListener->OnOptionChanged(option, false, now);
}

// Takes all bytes or none, because half a command would garble the stream. With 4094 of 4096 bytes
// used, a three-byte command is dropped and counted.
bool CTelnetEngine::Queue(std::span<const std::uint8_t> bytes)
{
    if (m_answers.size() - m_answerCount < bytes.size()) {
        ++m_dropped;
        return false;
    }
    std::memcpy(m_answers.data() + m_answerCount, bytes.data(), bytes.size());
    m_answerCount += bytes.size();
    return true;
}

void CTelnetEngine::QueueCommand(std::uint8_t command, std::uint8_t option)
{
    const std::uint8_t bytes[] = {kIac, command, option};
    Queue(bytes);
}

void CTelnetEngine::ConsumeOutput(std::size_t count)
{
    // Clamping keeps the subtraction below from wrapping. After a partial send of 4 out of 10
    // bytes, the other 6 move to the front, so a span taken earlier from PendingOutput no longer
    // shows the same bytes.
    count = std::min(count, m_answerCount);
    std::memmove(m_answers.data(), m_answers.data() + count, m_answerCount - count);
    m_answerCount -= count;
}

bool CTelnetEngine::QueueSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload)
{
    // Sized for the worst case, a payload of 256 bytes that are all 0xFF: 3 bytes of header, 512
    // of doubled payload and 2 of trailer make 517. The length check below must therefore come
    // before EscapeData, which does not check its output.
    std::array<std::uint8_t, 2 * kSubnegotiationCapacity + 5> bytes{};
    if (payload.size() > kSubnegotiationCapacity)
        return false;
    std::size_t length = 0;
    bytes[length++] = kIac;
    bytes[length++] = kSb;
    bytes[length++] = option;
    length += EscapeData(payload, bytes.data() + length);
    bytes[length++] = kIac;
    bytes[length++] = kSe;
    return Queue({bytes.data(), length});
}

std::size_t CTelnetEngine::EscapeData(std::span<const std::uint8_t> data, std::uint8_t* out)
{
    std::size_t length = 0;
    for (const std::uint8_t byte : data) {
        out[length++] = byte;
        if (byte == kIac)
            out[length++] = byte;
    }
    return length;
}
