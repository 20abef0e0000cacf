// Collecting and drawing glyphs on cells.
#include "views/CCellGlyphRun.h"

#include "views/CCellFont.h"

#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

void CCellGlyphRun::Clear()
{
    m_glyphs.clear();
    m_positions.clear();
    m_fallbacks.clear();
}

void CCellGlyphRun::AddText(const CCellFont& font, const QString& text, int firstColumn,
                            int lastColumn, QPoint origin)
{
    const int end = std::min(lastColumn + 1, static_cast<int>(text.size()));
    const int cellWidth = font.GetCharWidth();
    const double baseline = origin.y() + font.GetAscent();
    const QChar* characters = text.constData();
    for (int column = std::max(0, firstColumn); column < end; ++column) {
        const char16_t character = characters[column].unicode();
        if (character == u' ')
            continue;
        const QPointF position(origin.x() + column * cellWidth, baseline);
        const std::uint32_t glyph = font.GlyphFor(character);
        // A byte the font has no letter for (the C1 codes) shows the font's missing-glyph box.
        if (glyph != 0 || character < 0x100) {
            m_glyphs.push_back(glyph);
            m_positions.push_back(position);
        } else {
            m_fallbacks.push_back({position, characters[column]});
        }
    }
}

void CCellGlyphRun::Draw(QPainter& painter, const CCellFont& font, const QColor& color) const
{
    painter.setPen(color);
    if (!m_glyphs.empty()) {
        QGlyphRun run;
        run.setRawFont(font.GetRawFont());
        // The buffers outlive the call; the run does not copy them.
        run.setRawData(m_glyphs.data(), m_positions.data(), static_cast<int>(m_glyphs.size()));
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    if (!m_fallbacks.empty()) {
        painter.setFont(font.GetFont());
        const int cellWidth = font.GetCharWidth();
        for (const CFallback& fallback : m_fallbacks) {
            // Clipped to its cell, whatever the substitute font's width.
            const QRectF cell(fallback.m_baseline.x(), fallback.m_baseline.y() - font.GetAscent(),
                              cellWidth, font.GetLineHeight());
            painter.save();
            painter.setClipRect(cell, Qt::IntersectClip);
            painter.drawText(fallback.m_baseline, QString(fallback.m_character));
            painter.restore();
        }
    }
}
