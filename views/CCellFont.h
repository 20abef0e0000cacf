#pragma once
// The screen font of the views, placed on whole character cells: every glyph is drawn at its
// column times the cell width, never where the font's fractional advances would put it, so
// that drawing, selection, caret and hit testing agree on every column.

#include <QFont>
#include <QRawFont>

#include <array>
#include <cstdint>

class QPaintDevice;

class CCellFont {
public:
    // 10-point "Courier New" (or its fixed-pitch stand-in) for the device's logical dpi.
    explicit CCellFont(const QPaintDevice& device);

    // The views' font, without its cells, for the device's logical dpi.
    static QFont MakeFont(const QPaintDevice& device);

    const QFont& GetFont() const { return m_font; }
    const QRawFont& GetRawFont() const { return m_rawFont; }
    // Text height + external leading + 2.
    int GetLineHeight() const { return m_lineHeight; }
    int GetCharWidth() const { return m_charWidth; }
    int GetAscent() const { return m_ascent; }

    // The font's glyph for the character, or 0 when it has none.
    std::uint32_t GlyphFor(char16_t character) const;

private:
    static constexpr char16_t kPictureFirst = 0x2400;
    static constexpr int kTableSize = 0x100;

    QFont m_font;
    QRawFont m_rawFont;
    int m_lineHeight = 1;
    int m_charWidth = 1;
    int m_ascent = 0;
    // ISO 8859-1 and the control pictures: all the views ever show.
    std::array<std::uint32_t, kTableSize> m_latinGlyphs{};
    std::array<std::uint32_t, kTableSize> m_pictureGlyphs{};
};
