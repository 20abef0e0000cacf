// Font, cell metrics and the glyph table of the views.
#include "views/CCellFont.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>

// Chooses the views' fixed-pitch font for a device, derives the cell metrics from it and looks up
// the glyph indexes of two 256-character ranges in advance. The constructor does all the lookups,
// so GlyphFor only reads an array.
QFont CCellFont::MakeFont(const QPaintDevice& device)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    // A point is 1/72 inch; the integer division cuts the fraction off, so 96 dpi gives 960 / 72 =
    // 13 pixels.
    font.setPixelSize(std::max(1, 10 * device.logicalDpiY() / 72));
    // Whole-pixel advances, as close to the cells as the font can come.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

CCellFont::CCellFont(const QPaintDevice& device)
    : m_font(MakeFont(device)), m_rawFont(QRawFont::fromFont(m_font))
{
    const QFontMetrics metrics(m_font);
    m_lineHeight = metrics.height() + metrics.leading() + 2;
    m_charWidth = std::max(1, metrics.averageCharWidth());
    m_ascent = metrics.ascent();

    QChar characters[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
        characters[i] = QChar(static_cast<char16_t>(i));
    int count = kTableSize;
    m_rawFont.glyphIndexesForChars(characters, kTableSize, m_latinGlyphs.data(), &count);
    for (int i = 0; i < kTableSize; ++i)
        characters[i] = QChar(static_cast<char16_t>(kPictureFirst + i));
    // The first lookup overwrote count with the number of glyphs it wrote, so the capacity is set
    // again.
    count = kTableSize;
    m_rawFont.glyphIndexesForChars(characters, kTableSize, m_pictureGlyphs.data(), &count);
}

std::uint32_t CCellFont::GlyphFor(char16_t character) const
{
    if (character < kTableSize)
        return m_latinGlyphs[character];
    if (character >= kPictureFirst && character < kPictureFirst + kTableSize)
        return m_pictureGlyphs[character - kPictureFirst];
    // Also the answer for characters outside both tables, even where the font has a glyph.
    return 0;
}
