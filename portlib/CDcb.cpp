// CDcb: defaults, flow-control table and the per-user keys.
#include "portlib/CDcb.h"

#include "platform/settings/CSettingsStore.h"
#include "platform/settings/SettingsPaths.h"

namespace {

constexpr std::string_view kOffLineEntry = "OffLine";

// Starting flags for a new record. LoadSettings overwrites only the flag bits that have a key, so
// the remaining bits of this value survive a load.
constexpr std::uint32_t kDefaultFlags = 0x2012;
constexpr std::uint32_t kDefaultBaudRate = 9600;
constexpr std::uint8_t kDefaultByteSize = 8;

// Within a row the two masks share no bit, and together they cover 0x333C in each row. The result
// therefore doesn't depend on the previous kind, and flags outside 0x333C are kept. A new row must
// hold to both rules.
struct CFlowBits {
    std::uint32_t cleared;
    std::uint32_t set;
};

// Indexed by FC_NONE .. FC_DTRDSR.
constexpr CFlowBits kFlowBits[] = {
    {0x232C, 0x1010},
    {0x202C, 0x1310},
    {0x1328, 0x2014},
    {0x2314, 0x1028},
};

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}

} // namespace

CDcb::CDcb()
{
    m_dcb.baudRate = kDefaultBaudRate;
    m_dcb.flags = kDefaultFlags;
    m_dcb.byteSize = kDefaultByteSize;
}

CDcb::CDcb(const CDcb& other)
{
    *this = other;
}

// Copies each member by hand, so a new member must be added here or copies lose it; the copy
// constructor relies on this too. The section goes along, so a copy saves to the same keys as its
// source.
CDcb& CDcb::operator=(const CDcb& other)
{
    if (this == &other)
        return *this;
    m_dcb = other.m_dcb;
    m_displayName = other.m_displayName;
    m_symbolicLink = other.m_symbolicLink;
    m_lastLink = other.m_lastLink;
    m_lastDisplayName = other.m_lastDisplayName;
    m_section = other.m_section;
    m_bAdjustable = other.m_bAdjustable;
    m_state = other.m_state;
    m_bConfigured = other.m_bConfigured;
    m_bStoredOffline = other.m_bStoredOffline;
    m_bKeepStoredOffline = other.m_bKeepStoredOffline;
    return *this;
}

// A kind outside the table is ignored and leaves the flags alone. Example: FC_NONE on 0x2012
// clears 0x232C, giving 0x0012, then sets 0x1010, giving 0x1012.
void CDcb::SetFlowControl(int kind)
{
    if (kind < FC_NONE || kind > FC_DTRDSR)
        return;
    const CFlowBits& bits = kFlowBits[kind];
    m_dcb.flags = (m_dcb.flags & ~bits.cleared) | bits.set;
}

// Software flow control is tested first and needs both directions; a hardware kind needs its
// output flag and the matching handshake. Partial settings, such as Cts on with Rts merely on,
// read as FC_NONE although the flags are in effect.
int CDcb::GetFlowControl() const
{
    const std::uint32_t flags = m_dcb.flags;
    if ((flags & (kDcbOutX | kDcbInX)) == (kDcbOutX | kDcbInX))
        return FC_XONXOFF;
    if ((flags & kDcbOutxCtsFlow) && m_dcb.RtsControl() == kLineControlHandshake)
        return FC_RTSCTS;
    if ((flags & kDcbOutxDsrFlow) && m_dcb.DtrControl() == kLineControlHandshake)
        return FC_DTRDSR;
    return FC_NONE;
}

void CDcb::LoadSettings(std::string_view section)
{
    LoadSettings(section, UserSettings());
}

void CDcb::LoadSettings(std::string_view section, CSettingsStore& store)
{
    m_section = section;
    CDcbRecord& dcb = m_dcb;
    dcb.byteSize = static_cast<std::uint8_t>(store.GetInt(section, "DataSize", kDefaultByteSize));
    dcb.SetRtsControl(static_cast<unsigned>(store.GetInt(section, "Rts", kLineControlOn)));
    dcb.SetDtrControl(static_cast<unsigned>(store.GetInt(section, "Dtr", kLineControlOn)));
    SetFlag(dcb.flags, kDcbOutxCtsFlow, store.GetInt(section, "Cts", 0) != 0);
    SetFlag(dcb.flags, kDcbOutxDsrFlow, store.GetInt(section, "Dsr", 0) != 0);
    SetFlag(dcb.flags, kDcbInX, store.GetInt(section, "RxXonXoff", 0) != 0);
    SetFlag(dcb.flags, kDcbOutX, store.GetInt(section, "TxXonXoff", 0) != 0);
    dcb.baudRate = static_cast<std::uint32_t>(
        store.GetInt(section, "BaudRate", static_cast<int>(kDefaultBaudRate)));
    dcb.parity = static_cast<std::uint8_t>(store.GetInt(section, "ParitySetting", kNoParity));
    dcb.stopBits = static_cast<std::uint8_t>(store.GetInt(section, "StopBits", kOneStopBit));
    // Only the off-line state is restored: a stored 0 leaves m_state as it was before the load.
    m_bStoredOffline = store.GetInt(section, kOffLineEntry, 0) != 0;
    if (m_bStoredOffline)
        m_state = PS_OFFLINE;
    m_symbolicLink = store.GetString(section, "SymbolicLink", "");
    m_displayName = store.GetString(section, "DisplayName", "COM1");
    m_lastLink = m_symbolicLink;
    m_lastDisplayName = m_displayName;
    m_bConfigured = true;
}

void CDcb::SaveSettings() const
{
    SaveSettings(UserSettings());
}

void CDcb::SaveSettings(CSettingsStore& store) const
{
    if (m_section.empty())
        return;
    const std::string_view section = m_section;
    const CDcbRecord& dcb = m_dcb;
    store.WriteInt(section, "DataSize", dcb.byteSize);
    store.WriteInt(section, "Rts", static_cast<int>(dcb.RtsControl()));
    store.WriteInt(section, "Dtr", static_cast<int>(dcb.DtrControl()));
    store.WriteInt(section, "Cts", (dcb.flags & kDcbOutxCtsFlow) ? 1 : 0);
    store.WriteInt(section, "Dsr", (dcb.flags & kDcbOutxDsrFlow) ? 1 : 0);
    store.WriteInt(section, "RxXonXoff", (dcb.flags & kDcbInX) ? 1 : 0);
    store.WriteInt(section, "TxXonXoff", (dcb.flags & kDcbOutX) ? 1 : 0);
    store.WriteInt(section, "BaudRate", static_cast<int>(dcb.baudRate));
    store.WriteInt(section, "ParitySetting", dcb.parity);
    store.WriteInt(section, "StopBits", dcb.stopBits);
    // A granted port is stored as off line, so PS_GRANTED writes 1 and loads back as PS_OFFLINE.
    // After KeepStoredOfflineState the value from the last load is written instead, whatever the
    // state is now.
    const bool offline =
        m_bKeepStoredOffline ? m_bStoredOffline : m_state == PS_OFFLINE || m_state == PS_GRANTED;
    store.WriteInt(section, kOffLineEntry, offline ? 1 : 0);
    store.WriteString(section, "SymbolicLink", m_symbolicLink);
    store.WriteString(section, "DisplayName", m_displayName);
}

// The state outranks the name, so a configured port that is granted or off line doesn't show its
// display name. Callers needing the name as a key must read m_displayName.
std::string CDcb::GetStatusText() const
{
    if (m_state == PS_GRANTED)
        return "Granted";
    if (m_state == PS_OFFLINE)
        return "OffLine";
    if (m_bConfigured)
        return m_displayName;
    return "Bad Config";
}
