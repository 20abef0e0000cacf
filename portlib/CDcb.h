#pragma once
// The parameters of one port as the user chose them: line settings, names, state, and how
// they are kept in the per-user settings.

#include "platform/serial/CDcbRecord.h"

#include <string>
#include <string_view>

class CSettingsStore;

// Values of CDcb::m_state.
inline constexpr int PS_OPEN = 0;
inline constexpr int PS_CLOSED = 1;
inline constexpr int PS_OFFLINE = 2;
inline constexpr int PS_GRANTED = 3;

// Kinds of flow control, listed to the user as messages 13149 to 13152.
inline constexpr int FC_NONE = 0;
inline constexpr int FC_XONXOFF = 1;
inline constexpr int FC_RTSCTS = 2;
inline constexpr int FC_DTRDSR = 3;

class CDcb {
public:
    CDcb();
    CDcb(const CDcb& other);
    CDcb& operator=(const CDcb& other);
    virtual ~CDcb() = default;

    void SetFlowControl(int kind);
    int GetFlowControl() const;

    // Reads the keys of section (defaults for what is missing); the parameters then count as
    // configured and the names as the remembered ones.
    void LoadSettings(std::string_view section, CSettingsStore& store);
    void LoadSettings(std::string_view section);
    // Writes nothing while no section is set.
    void SaveSettings(CSettingsStore& store) const;
    void SaveSettings() const;

    // For a port that is off line for what its terminal shows (a loaded log), not by the
    // user's choice: the settings keep the off-line state they held.
    void KeepStoredOfflineState() { m_bKeepStoredOffline = true; }

    // "Granted", "OffLine", the display name, or "Bad Config".
    std::string GetStatusText() const;

    int m_state = PS_CLOSED;
    std::string m_displayName;
    std::string m_symbolicLink;
    std::string m_lastLink;
    std::string m_lastDisplayName;
    CDcbRecord m_dcb;
    std::string m_section;
    bool m_bAdjustable = true;
    bool m_bConfigured = false;
    // The off-line state the settings held when they were read.
    bool m_bStoredOffline = false;
    bool m_bKeepStoredOffline = false;
};
