// Measuring and drawing the print font on cells.
#include "views/CPrintFont.h"

#include "views/CCellFont.h"

#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>

CPrintFont::CPrintFont(QPaintDevice& printer)
    : m_font(CCellFont::MakeFont(printer), &printer), m_metrics(m_font, &printer)
{
    m_lineHeight =
        std::max(1, static_cast<int>(std::lround(m_metrics.height() + m_metrics.leading())));
    m_ascent = m_metrics.ascent();
    m_cellWidth = std::max(1.0, m_metrics.horizontalAdvance(QLatin1Char('0')));
    const QRawFont raw = QRawFont::fromFont(m_font);
    for (int i = 0; i < kTableSize; ++i) {
        const QChar character(static_cast<char16_t>(i));
        // Soft hyphens and the C1 codes take no room in a layout; letters the font lacks
        // come from another font of another width.
        m_onCell[i] = raw.supportsCharacter(character) && character.isPrint() &&
                      std::abs(m_metrics.horizontalAdvance(character) - m_cellWidth) < 1e-3;
    }
}

int CPrintFont::MeasureWidth(const QString& text) const
{
    return static_cast<int>(std::lround(m_metrics.horizontalAdvance(text)));
}

void CPrintFont::DrawText(QPainter& painter, const QString& text, int lastColumn,
                          QPointF origin) const
{
    painter.setFont(m_font);
    const double baseline = origin.y() + m_ascent;
    const int end = std::min(lastColumn + 1, static_cast<int>(text.size()));
    const QChar* characters = text.constData();
    const auto onCell = [&](int column) {
        const char16_t character = characters[column].unicode();
        return character < kTableSize && m_onCell[character];
    };
    int column = 0;
    while (column < end) {
        if (characters[column] == QLatin1Char(' ')) {
            ++column;
            continue;
        }
        const double x = origin.x() + column * m_cellWidth;
        if (onCell(column)) {
            // Blanks are on cells too: a run ends only at a character that is not.
            int runEnd = column + 1;
            while (runEnd < end && onCell(runEnd))
                ++runEnd;
            int textEnd = runEnd;
            while (characters[textEnd - 1] == QLatin1Char(' '))
                --textEnd;
            painter.drawText(QPointF(x, baseline), text.mid(column, textEnd - column));
            column = runEnd;
            continue;
        }
        // Clipped to its cell, whatever the width of the font it comes from.
        painter.save();
        painter.setClipRect(QRectF(x, origin.y(), m_cellWidth, m_lineHeight), Qt::IntersectClip);
        painter.drawText(QPointF(x, baseline), QString(characters[column]));
        painter.restore();
        ++column;
    }
}
