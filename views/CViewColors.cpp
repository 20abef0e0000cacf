// The process-wide colours and their settings.
#include "views/CViewColors.h"

#include "platform/settings/SettingsPaths.h"

namespace {

struct CColorKey {
    std::string_view m_key;
    // A pointer to member, so one table row serves both reading and writing the field.
    std::uint32_t CViewColors::*m_field;
};

// Load and Save both walk this table, so a colour added here is persisted both ways;
// m_defaultColor is left out on purpose of its row-less, unsaved state.
constexpr CColorKey kKeys[] = {
    {"ColorRX", &CViewColors::m_rx},
    {"ColorRXCTRL", &CViewColors::m_rxControl},
    {"ColorTX", &CViewColors::m_tx},
    {"ColorTXCTRL", &CViewColors::m_txControl},
    {"ColorBackground", &CViewColors::m_background},
    {"ColorSelect", &CViewColors::m_select},
};

constexpr std::uint32_t kColorMask = 0xFFFFFF;

} // namespace

CViewColors& CViewColors::Current()
{
    static CViewColors colors;
    return colors;
}

void CViewColors::Load(std::string_view section)
{
    // A fresh object supplies the fallbacks, so a missing key resets the field instead of keeping
    // its current value.
    const CViewColors defaults;
    const CSettingsStore& settings = UserSettings();
    // The mask drops the top byte of whatever was stored: -1 loads as 0xFFFFFF.
    for (const CColorKey& key : kKeys)
        this->*key.m_field = static_cast<std::uint32_t>(settings.GetInt(
                                 section, key.m_key, static_cast<int>(defaults.*key.m_field))) &
                             kColorMask;
}

void CViewColors::Save(std::string_view section) const
{
    CSettingsStore& settings = UserSettings();
    for (const CColorKey& key : kKeys)
        settings.WriteInt(section, key.m_key, static_cast<int>(this->*key.m_field));
}

QColor CViewColors::ToQColor(std::uint32_t colorRef)
{
    // Red comes from the low byte: 0xFF8080 gives red 128, green 128, blue 255.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

std::uint32_t CViewColors::FromQColor(const QColor& color)
{
    // Converted to RGB first, as a QColor can hold another colour model; alpha is not kept.
    const QColor rgb = color.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | static_cast<std::uint32_t>(rgb.green()) << 8 |
           static_cast<std::uint32_t>(rgb.blue()) << 16;
}
