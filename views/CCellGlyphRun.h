#pragma once
// The characters of one colour for one paint, collected line by line on whole cells and drawn
// at once. The buffers are kept between paints, so painting allocates nothing once they have
// grown to a screenful.

#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

class CCellFont;
class QColor;
class QPainter;

class CCellGlyphRun {
public:
    void Clear();
    // The columns first to last of text, column 0 of which has its top left corner at origin.
    // Blanks draw nothing and are left out.
    void AddText(const CCellFont& font, const QString& text, int firstColumn, int lastColumn,
                 QPoint origin);
    void Draw(QPainter& painter, const CCellFont& font, const QColor& color) const;

private:
    struct CFallback {
        QPointF m_baseline;
        QChar m_character;
    };

    std::vector<std::uint32_t> m_glyphs;
    std::vector<QPointF> m_positions;
    // Characters beyond ISO 8859-1 that the screen font has no glyph for (the control
    // pictures): Qt's font substitution draws them, each clipped to its own cell.
    std::vector<CFallback> m_fallbacks;
};
