#pragma once
// The colours all views of all terminals share, as 0x00BBGGRR values (red in the low byte),
// and their keys in a view's settings section.

#include <QColor>

#include <cstdint>
#include <string_view>

struct CViewColors {
    std::uint32_t m_rx = 0x000000;        // received printable characters and hex bytes
    std::uint32_t m_rxControl = 0x7F7F7F; // received control characters
    std::uint32_t m_tx = 0x0000FF;        // transmitted printable characters and hex bytes
    std::uint32_t m_txControl = 0x000080; // transmitted control characters
    std::uint32_t m_background = 0xFFFFFF;
    std::uint32_t m_select = 0xFF8080;       // background of selected text
    std::uint32_t m_defaultColor = 0x000000; // the hex view's offsets; not persisted

    // The set in use by every view of the process.
    static CViewColors& Current();

    // The six persisted colours; a missing one takes its start-up value.
    void Load(std::string_view section);
    void Save(std::string_view section) const;

    static QColor ToQColor(std::uint32_t colorRef);
    static std::uint32_t FromQColor(const QColor& color);
};
